// Times the pass window's serving step of a scanned barcode (lookup, update and commit on
// the default transaction object) over a dish-serving database of 100,000 dish lines made
// from the shipped schema: 5,000 lines of 500 open orders, the rest of settled orders of
// which a tenth is unserved, with order numbers whose last three digits and dish codes
// that collide as in a real database. 1,000 scans of distinct open lines; it prints the
// median and the 95th percentile of one scan as `name value` lines (serve_median_ms,
// serve_p95_ms). Then 1,000 scans of other open lines as the pass window now hands them
// over, each a job of the serving writer (its own thread and connection), timed from the
// hand-over to its report (writer_serve_median_ms, writer_serve_p95_ms) and set against
// the step run in place (writer_over_direct, of the medians). Goal: both medians below
// 5 ms; exits 2 when one is over.
//
// With --engine postgresql the database is on a PostgreSQL server of the benchmark's own
// (BenchPostgres: 127.0.0.2, an instance made by dbserver-init, the shipped schema's files
// attached through sp_attach_db, the same rows written through the connection) and the
// same scans are timed over TCP; --delay-ms N puts the server behind a link delaying each
// frame N ms each way, after the database is filled.
//
//   barcode_serve_bench [--engine embedded|postgresql] [--delay-ms N] [FOLDER]
//       (FOLDER by default bench-data/barcode_serve in the build tree; the engine also
//       from $FOH_BENCH_ENGINE)

#include "dish-serving/pass/DishServing.h"
#include "dish-serving/pass/ServingWriter.h"
#include "dish-serving/startup/Globals.h"

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/DatabaseFiles.h"
#include "platform/dbserver/Instance.h"
#include "platform/dbserver/LogFile.h"

#include "bench/BenchArguments.h"
#include "bench/BenchPostgres.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platform::dbserver;

constexpr const char* kInstance = "BARCODE";
constexpr const char* kDatabase = "kv_cydat";
constexpr int kLinesPerOrder = 10;
constexpr int kOrders = 10'000; // 100,000 lines
constexpr int kOpenOrders = 500; // 5,000 lines
constexpr int kDishes = 400;
constexpr int kScans = 1'000;

void fail(const std::string& what, const std::string& error)
{
    std::cerr << what << ": " << error << "\n";
    std::exit(1);
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

char digitsBuffer[32];
std::string number(long value, int width)
{
    std::snprintf(digitsBuffer, sizeof digitsBuffer, "%0*ld", width, value);
    return digitsBuffer;
}

std::string orderNumber(int order) { return "20261216" + number(order, 10); }
std::string lineNumber(int line) { return number(line + 1, 3); }
std::string dishCode(int order, int line) { return "CP" + number((order * 7 + line * 13) % kDishes + 10000, 5); }

void fill(Connection& db)
{
    db.setAutoCommit(false);
    for (int order = 0; order < kOrders; ++order) {
        const bool open = order < kOpenOrders;
        Status status = db.execute("INSERT INTO cy_ctxf (cydh, th, ctbm, jzbz) VALUES (?, ?, '01', ?)",
            {orderNumber(order), "T" + number(order % 60, 2), std::string(open ? "0" : "8")});
        if (!status.ok())
            fail("insert order", status.errorText);
        for (int line = 0; line < kLinesPerOrder; ++line) {
            const bool unserved = open || (order * kLinesPerOrder + line) % 10 == 0;
            status = db.execute("INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, zzbz, chsj) VALUES (?, ?, ?, ?, ?, '')",
                {orderNumber(order), dishCode(order, line), lineNumber(line), "菜" + number(line, 2),
                    std::string(unserved ? "0" : "1")});
            if (!status.ok())
                fail("insert line", status.errorText);
        }
    }
    if (!db.commit().ok())
        fail("commit", "fill");
}

std::string barcodeOf(int order, int line)
{
    return orderNumber(order).substr(15, 3) + lineNumber(line).substr(1, 2) + dishCode(order, line).substr(2, 5);
}

// Open lines not scanned yet, each handed to the serving writer as the pass window hands
// a scan over, timed from the hand-over to the report on the writer's thread.
std::vector<double> timeThroughTheWriter(const wp::Transaction& profile, const std::set<std::pair<int, int>>& scanned)
{
    std::mutex mutex;
    std::condition_variable reported;
    std::vector<quillet::ServingWriter::Report> reports;
    quillet::ServingWriter writer(profile, [&](quillet::ServingWriter::Report report) {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(std::move(report));
        reported.notify_one();
    });
    std::vector<double> millis;
    for (int order = 0; order < kOpenOrders && static_cast<int>(millis.size()) < kScans; ++order) {
        for (int line = 0; line < kLinesPerOrder && static_cast<int>(millis.size()) < kScans; ++line) {
            if (scanned.count({order, line}))
                continue;
            const auto start = std::chrono::steady_clock::now();
            writer.serveCodes({barcodeOf(order, line)});
            std::unique_lock<std::mutex> lock(mutex);
            reported.wait(lock, [&] { return reports.size() > millis.size(); });
            millis.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            const quillet::ServingWriter::Report& report = reports.back();
            if (report.scans.size() != 1 || report.scans[0].serving.outcome != quillet::BarcodeServing::Outcome::Served)
                fail("writer scan " + barcodeOf(order, line), "not served");
        }
    }
    std::sort(millis.begin(), millis.end());
    return millis;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto arguments = bench::parseBenchArguments(argc, argv, error);
    if (!arguments)
        fail("arguments", error);
    const bool onPostgres = arguments->engine == bench::Engine::Postgres;
    const std::string folder = !arguments->folder.empty()
        ? arguments->folder
        : std::string(FOH_BINARY_DIR) + "/bench-data/barcode_serve" + (onPostgres ? "_postgresql" : "");
    fs::remove_all(folder);
    fs::create_directories(folder + "/root");
    setenv("DBSERVER_ROOT", (folder + "/root").c_str(), 1);
    // Static, so that an exit on a failure stops the server and takes its link down too.
    static bench::BenchPostgres postgres;
    std::string server;
    std::string password;
    if (onPostgres) {
        std::cerr << "starting a PostgreSQL server...\n";
        if (!postgres.start({folder, kInstance, arguments->delayMilliseconds}, error))
            fail("PostgreSQL server", error);
        server = postgres.serverName();
        password = postgres.password();
    } else {
        password = newIdentifier();
        if (Status status = Instance::initialise(folder + "/root", kInstance, password); !status.ok())
            fail("initialise", status.errorText);
        server = Instance::serverName(kInstance);
    }
    const std::string data = folder + "/kv_cydat_Data.MDF";
    const std::string log = folder + "/kv_cydat_Log.LDF";
    if (Status status
        = DatabaseFiles::create(data, log, readFile(std::string(FOH_SOURCE_DIR) + "/dish-serving/schema/sydat.sql"));
        !status.ok())
        fail("create", status.errorText);
    Status status;
    auto master = Connection::connect({server, "sa", password, "master"}, status);
    if (!master)
        fail("connect master", status.errorText);
    master->setAutoCommit(true);
    if (status = master->execute("EXEC sp_attach_db ?, ?, ?", {std::string(kDatabase), data, log}); !status.ok())
        fail("attach", status.errorText);
    auto db = Connection::connect({server, "sa", password, kDatabase}, status);
    if (!db)
        fail("connect", status.errorText);
    fill(*db);
    db.reset();
    if (onPostgres && !postgres.analyze(kDatabase, error))
        fail("analyze", error);
    if (!postgres.delayLink(error))
        fail("delay", error);

    wp::Transaction& sqlca = quillet::sqlca;
    sqlca.ServerName = server;
    sqlca.Database = kDatabase;
    sqlca.LogID = "sa";
    sqlca.LogPass = password;
    if (sqlca.connect() != 0)
        fail("connect sqlca", sqlca.SQLErrText);

    std::vector<double> millis;
    std::set<std::pair<int, int>> scanned;
    for (int scan = 0; scan < kScans; ++scan) {
        // Distinct open lines, spread over the open orders.
        const int order = (scan * 37) % kOpenOrders;
        const int line = (scan * 37 / kOpenOrders + scan) % kLinesPerOrder;
        scanned.insert({order, line});
        const std::string code = barcodeOf(order, line);
        const auto start = std::chrono::steady_clock::now();
        const quillet::BarcodeServing serving = quillet::serveByBarcode(sqlca, code);
        millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (serving.outcome != quillet::BarcodeServing::Outcome::Served)
            fail("scan " + code, "not served (" + std::to_string(static_cast<int>(serving.outcome)) + ")");
    }
    std::sort(millis.begin(), millis.end());
    const double median = millis[millis.size() / 2];
    const double p95 = millis[millis.size() * 95 / 100];
    if (onPostgres)
        std::printf("engine postgresql\nlink %s\n", postgres.linkDescription().c_str());
    std::printf("dish_lines %d\nscans %d\nserve_median_ms %.3f\nserve_p95_ms %.3f\n", kOrders * kLinesPerOrder, kScans,
        median, p95);

    const std::vector<double> handedOver = timeThroughTheWriter(sqlca, scanned);
    const double writerMedian = handedOver[handedOver.size() / 2];
    std::printf("writer_serve_median_ms %.3f\nwriter_serve_p95_ms %.3f\nwriter_over_direct %.3f\n", writerMedian,
        handedOver[handedOver.size() * 95 / 100], writerMedian / median);
    sqlca.disconnect();
    postgres.stop();
    return median < 5.0 && writerMedian < 5.0 ? 0 : 2;
}
