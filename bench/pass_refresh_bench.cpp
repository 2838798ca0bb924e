// Times the pass window's refresh (wf_dw_find) in each of its three views against the
// same statements run straight on the database, on one database made from the shipped
// schema and filled with a busy day: 250 open orders with 5,000 dish lines, 1,000 settled
// orders with 20,000 lines, 60 rooms and 400 dishes of two restaurants.
//
// On the embedded server (the default) SQLite opens the same file through the server's own
// open function (so the text collation exists) and prepares, binds, steps through every
// column of every row and finalizes each statement the view runs. Prints the medians of 20
// rounds and their ratio per view as `name value` lines (refresh_ms_<view>, sqlite_ms_<view>,
// refresh_over_sqlite_<view>).
//
// With --engine postgresql the database is on a PostgreSQL server of the benchmark's own
// (BenchPostgres: 127.0.0.2, an instance made by dbserver-init, the shipped files attached
// through sp_attach_db, the same rows written through the connection), and the direct run
// is each statement in PostgreSQL's form (translateStatement) prepared and run straight
// through libpq (PQprepare, PQexecPrepared with text values and text results, every cell
// of every row read): libpq_ms_<view>, refresh_over_libpq_<view>. --delay-ms N puts the
// server behind a link delaying each frame N ms each way, after the database is filled.
//
// The goal is a ratio below 1.5 for each view. Exits 3 when a ratio is over it.
//
//   pass_refresh_bench [--engine embedded|postgresql] [--delay-ms N] [FOLDER]
//       (FOLDER by default a new folder under $TMPDIR or /tmp; the engine also from
//       $FOH_BENCH_ENGINE)

#include "dish-serving/pass/PassDefinitions.h"
#include "dish-serving/pass/PassRules.h"
#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/startup/Globals.h"

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/DatabaseFiles.h"
#include "platform/dbserver/Instance.h"
#include "platform/dbserver/Sqlite.h"
#include "platform/dbserver/postgres/PgDialect.h"

#include "bench/BenchArguments.h"
#include "bench/BenchPostgres.h"

#include "window-platform/core/ListLibrary.h"
#include "window-platform/data/DataStore.h"
#include "window-platform/data/DatabaseValues.h"
#include "window-platform/gui/DataWindow.h"

#include <QApplication>

#include <libpq-fe.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace db = platform::dbserver;

constexpr int kRounds = 20;
constexpr const char* kInstance = "PASSBENCH";
constexpr const char* kDatabase = "kv_cydat";

void check(const db::Status& status, const std::string& what)
{
    if (status.code == db::SqlCode::Error) {
        std::cerr << what << ": " << status.errorText << "\n";
        std::exit(1);
    }
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void fill(db::Connection& c)
{
    c.setAutoCommit(false);
    const auto run = [&](const std::string& sql, const db::Row& values) { check(c.execute(sql, values), sql); };
    const char* states[] = {"OC", "DO", "BL", "BD", "OD", "VC", "VD", "OO"};
    for (int i = 1; i <= 60; ++i) {
        run("INSERT INTO cy_bfmc (ctbm, th, mc, xsbz, zt00, yddw, lxr, ddsj) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {std::string(i <= 40 ? "01" : "02"), std::to_string(100 + i), "房" + std::to_string(i),
                std::string(i % 2 ? "01" : "02"), std::string(states[i % 8]), std::string("公司"),
                std::string("王先生"), std::string(i % 3 ? "18:30" : "")});
    }
    for (int i = 1; i <= 2; ++i)
        run("INSERT INTO cy_bmmc (ctbm, bmbh, bmbm, bmmc) VALUES (?, '01', 'RC', '热菜')", {"0" + std::to_string(i)});
    for (int restaurant = 1; restaurant <= 2; ++restaurant) {
        for (int dish = 1; dish <= 200; ++dish) {
            run("INSERT INTO cy_cpzl (cpbm, cpbh, ctbm, bmbh, zwmc, xsdj, gqbz, dymc) VALUES (?, ?, ?, '01', ?, ?, ?, "
                "?)",
                {"C" + std::to_string(1000 + dish), std::to_string(dish), "0" + std::to_string(restaurant),
                    "菜品" + std::to_string(dish), 10.0 + dish * 0.1, std::string(dish % 10 == 0 ? "1" : "0"),
                    dish % 7 == 0 ? db::Value(db::Null{}) : db::Value(std::string("1"))});
        }
    }
    const auto order = [&](int number, const char* state, int lines) {
        char cydh[32];
        std::snprintf(cydh, sizeof cydh, "20261216%010d", number);
        run("INSERT INTO cy_ctxf (cydh, th, ctbm, rq, sj, jzbz, jsfs, bz, fwyxm) VALUES (?, ?, '01', '20261216', ?, ?, "
            "?, ?, '小王')",
            {std::string(cydh), std::to_string(100 + number % 60), std::to_string(10 + number % 12) + ":00",
                std::string(state), std::string(number % 5 ? "" : "全单叫起"), std::string(number % 4 ? "" : "催菜")});
        for (int line = 1; line <= lines; ++line) {
            char xh[16]; // room for any int, so the compiler sees no cut
            std::snprintf(xh, sizeof xh, "%03d", line);
            run("INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, xssl, xsdj, xsje, rq, sj, th, zzbz, dybz, hsmc, chsj, "
                "jsxm, "
                "jssj, jsrq, fwyxm) VALUES (?, ?, ?, ?, ?, 12.5, 12.5, '20261216', ?, ?, ?, '1', '热菜', ?, ?, '*', "
                "'*', "
                "'小王')",
                {std::string(cydh), "C" + std::to_string(1000 + 1 + (number * 7 + line) % 200), std::string(xh),
                    std::string("菜品"), line % 17 ? 1.0 : -1.0, std::to_string(10 + line % 12) + ":" + xh + "",
                    std::to_string(100 + number % 60), std::string(line % 3 ? "0" : "1"),
                    std::string(line % 9 ? "*" : "催菜"), std::string(line % 11 ? "*" : "叫起")});
        }
    };
    for (int i = 1; i <= 250; ++i)
        order(i, i % 10 ? "0" : "6", 20);
    for (int i = 251; i <= 1250; ++i)
        order(i, "8", 20);
    check(c.commit(), "commit");
}

double milliseconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A statement of a view as the server gets it: the SELECT with its retrieval arguments
// turned into placeholders, and their values.
struct Query {
    std::string sql;
    db::Row values;
};

Query plain(const std::string& select) { return {select, {}}; }

Query bound(const quillet::RoomQuery& query)
{
    const auto [sql, values] = wp::bindRetrievalArguments(query.select, quillet::kRoomQueryArguments, query.arguments);
    return {sql, wp::toDatabaseRow(values)};
}

// Prepare, bind, step reading every column of every row, finalize.
void runOnSqlite(sqlite3* handle, const Query& query)
{
    std::string error;
    db::sqlite::Statement statement = db::sqlite::prepare(handle, query.sql, error);
    if (!statement) {
        std::cerr << query.sql << ": " << error << "\n";
        std::exit(1);
    }
    sqlite3_stmt* s = statement.get();
    for (std::size_t i = 0; i < query.values.size(); ++i) {
        if (!db::sqlite::bind(s, static_cast<int>(i) + 1, query.values[i])) {
            std::cerr << query.sql << ": cannot bind value " << i + 1 << "\n";
            std::exit(1);
        }
    }
    const int columns = sqlite3_column_count(s);
    volatile std::size_t bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER:
                bytes = bytes + static_cast<std::size_t>(sqlite3_column_int64(s, i) & 1);
                break;
            case SQLITE_FLOAT:
                bytes = bytes + static_cast<std::size_t>(sqlite3_column_double(s, i) > 0);
                break;
            case SQLITE_NULL:
                break;
            default:
                sqlite3_column_text(s, i);
                bytes = bytes + static_cast<std::size_t>(sqlite3_column_bytes(s, i));
            }
        }
    }
}

struct PgConnectionCloser {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using PgConnection = std::unique_ptr<PGconn, PgConnectionCloser>;

// The statement in PostgreSQL's form, prepared unnamed, run with its values as text and
// text results, every cell of every row read, the result freed.
void runOnLibpq(PGconn* connection, const Query& query)
{
    std::string error;
    const auto statement = db::postgres::translateStatement(query.sql, error);
    if (!statement) {
        std::cerr << query.sql << ": " << error << "\n";
        std::exit(1);
    }
    PGresult* prepared = PQprepare(connection, "", statement->text.c_str(), statement->parameterCount, nullptr);
    if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
        std::cerr << statement->text << ": " << PQerrorMessage(connection) << "\n";
        std::exit(1);
    }
    PQclear(prepared);
    std::vector<std::string> texts;
    std::vector<const char*> values;
    for (const db::Value& value : query.values)
        texts.push_back(db::toText(value));
    for (std::size_t i = 0; i < query.values.size(); ++i)
        values.push_back(db::isNull(query.values[i]) ? nullptr : texts[i].c_str());
    PGresult* result
        = PQexecPrepared(connection, "", static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        std::cerr << statement->text << ": " << PQerrorMessage(connection) << "\n";
        std::exit(1);
    }
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    volatile std::size_t bytes = 0;
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < columns; ++i) {
            if (!PQgetisnull(result, row, i)) {
                const char* cell = PQgetvalue(result, row, i);
                bytes = bytes + static_cast<std::size_t>(PQgetlength(result, row, i)) + (cell[0] == '1');
            }
        }
    }
    PQclear(result);
}

Query selectOf(const char* definition) { return plain(wp::ListLibrary::find(definition)->select); }

// The direct run of the statements: straight SQLite on the data file, or straight libpq on
// the PostgreSQL database that holds the attached one.
class DirectRun {
public:
    bool openSqlite(const std::string& data, std::string& error)
    {
        m_sqlite = db::sqlite::open(data, db::sqlite::OpenMode::ReadOnly, error);
        return static_cast<bool>(m_sqlite);
    }
    bool openLibpq(const std::string& connectionString, std::string& error)
    {
        m_libpq.reset(PQconnectdb(connectionString.c_str()));
        if (PQstatus(m_libpq.get()) == CONNECTION_OK)
            return true;
        error = PQerrorMessage(m_libpq.get());
        return false;
    }
    void run(const Query& query) const
    {
        if (m_sqlite)
            runOnSqlite(m_sqlite.get(), query);
        else
            runOnLibpq(m_libpq.get(), query);
    }
    const char* name() const { return m_sqlite ? "sqlite" : "libpq"; }
    void close()
    {
        m_sqlite.reset();
        m_libpq.reset();
    }

private:
    db::sqlite::Db m_sqlite;
    PgConnection m_libpq;
};

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto arguments = bench::parseBenchArguments(argc, argv, error);
    if (!arguments) {
        std::cerr << error << "\n";
        return 1;
    }
    const bool onPostgres = arguments->engine == bench::Engine::Postgres;
    const fs::path folder = !arguments->folder.empty()
        ? fs::path(arguments->folder)
        : fs::temp_directory_path() / ("pass_refresh_bench_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "root");
    ::setenv("DBSERVER_ROOT", (folder / "root").c_str(), 1);
    ::setenv("REGISTRY_FILE", (folder / "winreg.ini").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Static, so that an exit on a failure stops the server and takes its link down too.
    static bench::BenchPostgres postgres;
    std::string server;
    std::string password;
    if (onPostgres) {
        std::cerr << "starting a PostgreSQL server...\n";
        if (!postgres.start({folder.string(), kInstance, arguments->delayMilliseconds}, error)) {
            std::cerr << "PostgreSQL server: " << error << "\n";
            return 1;
        }
        server = postgres.serverName();
        password = postgres.password();
    } else {
        password = "bench-" + std::to_string(::getpid());
        check(db::Instance::initialise((folder / "root").string(), kInstance, password), "initialise");
        server = db::Instance::serverName(kInstance);
    }
    const std::string data = (folder / "sydat_Data.MDF").string();
    const std::string log = (folder / "sydat_Log.LDF").string();
    check(
        db::DatabaseFiles::create(data, log, readFile(std::string(FOH_SOURCE_DIR) + "/dish-serving/schema/sydat.sql")),
        "create");
    {
        db::Status status;
        auto master = db::Connection::connect({server, "sa", password, "master"}, status);
        check(status, "connect master");
        master->setAutoCommit(true);
        check(master->execute("EXEC sp_attach_db ?, ?, ?", {std::string(kDatabase), data, log}), "attach");
        auto cashier = db::Connection::connect({server, "sa", password, kDatabase}, status);
        check(status, "connect");
        std::cerr << "filling the database...\n";
        fill(*cashier);
    }
    if (onPostgres && !postgres.analyze(kDatabase, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    if (!postgres.delayLink(error)) {
        std::cerr << "delay: " << error << "\n";
        return 1;
    }

    QApplication application(argc, argv);
    quillet::gs_infile = (folder / "SETUP.CFG").string();
    std::ofstream(quillet::gs_infile) << "[CTSY]\nCTBM=01\n";
    quillet::sqlca.DBMS = "MSS Microsoft SQL Server 6.x";
    quillet::sqlca.ServerName = server;
    quillet::sqlca.Database = kDatabase;
    quillet::sqlca.LogID = "sa";
    quillet::sqlca.LogPass = password;
    if (quillet::sqlca.connect() != 0) {
        std::cerr << "connect: " << quillet::sqlca.SQLErrText << "\n";
        return 1;
    }
    quillet::w_cc_main window;
    window.openWindow();
    window.timerStart(0);

    DirectRun direct;
    if (onPostgres) {
        const auto pgDatabase = postgres.databaseOf(kDatabase, error);
        if (!pgDatabase || !direct.openLibpq(postgres.connectionString(*pgDatabase), error)) {
            std::cerr << "libpq: " << error << "\n";
            return 1;
        }
    } else if (!direct.openSqlite(data, error)) {
        std::cerr << "open: " << error << "\n";
        return 1;
    }
    // What every refresh reads, then what each view adds.
    const std::vector<Query> common = {selectOf("d_cc_ctxf_l"), selectOf("d_cc_cpxf_l"), selectOf("d_cc_bfmc_l")};
    struct View {
        int op;
        const char* name;
        std::vector<Query> extra;
    };
    const View views[] = {
        {1, "room_map", {bound(quillet::roomQuery("01", std::nullopt, std::nullopt))}},
        {2, "room_list", {}},
        {4, "sold_out", {selectOf("d_xf_cpzl_l"), selectOf("d_cc_bmmc_l")}},
    };
    if (onPostgres)
        std::printf("engine postgresql\nlink %s\n", postgres.linkDescription().c_str());
    std::printf("open_dish_lines %ld\nrounds %d\n", window.dw_1->rowCount(), kRounds);
    bool met = true;
    for (const View& view : views) {
        window.ii_op = view.op;
        window.wf_dw_find(); // warm
        std::vector<double> refresh;
        std::vector<double> straight;
        for (int round = 0; round < kRounds; ++round) {
            refresh.push_back(milliseconds([&] { window.wf_dw_find(); }));
            QApplication::processEvents(); // the repaint, outside the refresh
            straight.push_back(milliseconds([&] {
                for (const auto* statements : {&common, &view.extra}) {
                    for (const Query& query : *statements)
                        direct.run(query);
                }
            }));
        }
        const double ratio = median(refresh) / median(straight);
        met = met && ratio < 1.5;
        std::printf("refresh_ms_%s %.2f\n%s_ms_%s %.2f\nrefresh_over_%s_%s %.3f\n", view.name, median(refresh),
            direct.name(), view.name, median(straight), direct.name(), view.name, ratio);
        std::fflush(stdout);
    }
    quillet::sqlca.disconnect();
    direct.close();
    postgres.stop();
    fs::remove_all(folder);
    return met ? 0 : 3;
}
