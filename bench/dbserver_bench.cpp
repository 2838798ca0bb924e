// Times the embedded server's backup and restore of a 1 GB database against a plain
// `cp` of its data file followed by an fsync of the copy (a backup and a restore are
// on the disk when they report success, so that is the copy they are compared with),
// and attach and detach of a 2 MB against the 1 GB database, all in one run. The
// database tool's own backup and restore (its backup folder, a stamp from a frozen
// clock so that every round replaces one file, the statement on a transaction object)
// run interleaved with them. During every backup another connection writes a row
// every 10 ms, as a cashier or the pass does, and the longest its write waits (the
// statement, which takes the database's write lock; its commit's flush is timed
// apart) is printed. Then 20 backups of the 2 MB database run beside a writer that
// commits without pause, as a cashier in a tight loop. Prints every figure with its
// goal and exits 1 when one is over:
//   backup, restore, ormsby backup, ormsby restore / cp+fsync   below 1.3
//   ormsby's steps / the direct statements                      below 1.10
//   detach+attach of 1 GB / of 2 MB                             below 2.0
//   writer_wait_max_ms                                          below 100
//   busy_writer_wait_max_ms (the writer without pause)          below 100
//   busy_writer_failed_backups                                  0
// The ratios to a plain cp (without the fsync) and the writer's longest commit are
// printed for comparison only.
//
//   dbserver-bench [FOLDER]    (default: a new folder under $TMPDIR or /tmp)
//   DBSERVER_BENCH_MB=200 dbserver-bench    (another size for the large database)

#include "database-tool/core/BackupSteps.h"
#include "database-tool/core/Kernel32.h"
#include "database-tool/core/Statements.h"
#include "database-tool/core/ToolRules.h"
#include "platform/clock/Clock.h"
#include "platform/dbserver/Connection.h"
#include "platform/dbserver/DatabaseFiles.h"
#include "platform/dbserver/Instance.h"
#include "platform/dbserver/LogFile.h"
#include "window-platform/data/Transaction.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace platform::dbserver;

constexpr int kRounds = 7;

struct Bench {
    std::string folder;
    std::string password = newIdentifier();

    std::unique_ptr<Connection> connect(const std::string& database)
    {
        Status status;
        auto connection = Connection::connect({Instance::serverName("BENCH"), "sa", password, database}, status);
        if (!connection) {
            std::cerr << "connect " << database << ": " << status.errorText << "\n";
            std::exit(1);
        }
        return connection;
    }
    void run(Connection& connection, const std::string& sql, const Row& parameters = {})
    {
        connection.setAutoCommit(true);
        Status status = connection.execute(sql, parameters);
        connection.setAutoCommit(false);
        if (status.code == SqlCode::Error) {
            std::cerr << sql << ": " << status.errorText << "\n";
            std::exit(1);
        }
    }
    std::string data(const std::string& name) const { return folder + "/" + name + "_Data.MDF"; }
    std::string log(const std::string& name) const { return folder + "/" + name + "_Log.LDF"; }

    void makeDatabase(const std::string& name, int megabytes)
    {
        if (!DatabaseFiles::create(data(name), log(name), "CREATE TABLE big (id INTEGER PRIMARY KEY, payload BLOB);")
                 .ok())
            std::exit(1);
        auto master = connect("master");
        attach(*master, name);
        auto db = connect(name);
        run(*db,
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
            "INSERT INTO big SELECT x, randomblob(4000) FROM c",
            {std::int64_t{megabytes} * 256});
    }
    void attach(Connection& master, const std::string& name)
    {
        run(master, "EXEC sp_attach_db ?, ?, ?", {name, data(name), log(name)});
    }
    void detach(Connection& master, const std::string& name) { run(master, "EXEC sp_detach_db ?", {name}); }
};

// Another connection that writes a row into `database` every `pause` (every 10 ms
// unless told) while it runs, keeping the longest wait of its statements and of its
// commits over every run.
class Writer {
public:
    explicit Writer(
        Bench& bench, std::string database = "large", std::chrono::milliseconds pause = std::chrono::milliseconds(10))
        : m_bench(bench)
        , m_database(std::move(database))
        , m_pause(pause)
    {
    }
    void start()
    {
        m_stop = false;
        m_thread = std::thread([this] { write(); });
    }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    double longestWaitMs() const { return m_longestWait * 1000; }
    double longestCommitMs() const { return m_longestCommit * 1000; }
    long writes() const { return m_writes; }

private:
    void write()
    {
        auto connection = m_bench.connect(m_database);
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, m_pause, [this] { return m_stop; })) {
            lock.unlock();
            const auto start = std::chrono::steady_clock::now();
            Status status = connection->execute("INSERT INTO ticks (at) VALUES (?)", {std::int64_t{m_writes}});
            const auto written = std::chrono::steady_clock::now();
            if (status.ok())
                status = connection->commit();
            const auto committed = std::chrono::steady_clock::now();
            if (!status.ok()) {
                std::cerr << "the writer's row: " << status.errorText << "\n";
                std::exit(1);
            }
            m_longestWait = std::max(m_longestWait, std::chrono::duration<double>(written - start).count());
            m_longestCommit = std::max(m_longestCommit, std::chrono::duration<double>(committed - written).count());
            ++m_writes;
            lock.lock();
        }
    }

    Bench& m_bench;
    std::string m_database;
    std::chrono::milliseconds m_pause;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    double m_longestWait = 0;
    double m_longestCommit = 0;
    long m_writes = 0;
};

double secondsOf(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of several rounds, the rounds of all contenders interleaved, so that
// the disk's other work of the moment falls on each of them alike. Each of the tool's
// steps runs right after the direct statement it is compared with. Before each, the
// disk finishes what the one before left it, so no contender pays for another's;
// each pays for the file it replaces (a backup of the same name, the data file, the
// copy of the round before, made before the first round too): freeing a gigabyte
// costs its own time on the disk.
std::vector<double> bestOf(const std::vector<std::function<void()>>& contenders)
{
    std::vector<double> best(contenders.size(), 1e9);
    for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < contenders.size(); ++i) {
            ::sync();
            best[i] = std::min(best[i], secondsOf(contenders[i]));
        }
    }
    return best;
}

void copyWithCp(const std::string& from, const std::string& to)
{
    std::vector<char*> argv{
        const_cast<char*>("cp"), const_cast<char*>(from.c_str()), const_cast<char*>(to.c_str()), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0)
        std::exit(1);
    int status;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::exit(1);
}

void flushFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        std::exit(1);
    ::close(fd);
}

struct Ratio {
    const char* label;
    double value;
    double goal; // 0: printed for comparison only
};

// Prints each ratio and its goal; false when one is over its goal.
bool report(const std::vector<Ratio>& ratios)
{
    bool met = true;
    for (const Ratio& ratio : ratios) {
        const bool over = ratio.goal > 0 && ratio.value > ratio.goal;
        met = met && !over;
        if (over)
            std::printf("%s = %.2f   over its goal of %.2f\n", ratio.label, ratio.value, ratio.goal);
        else
            std::printf("%s = %.2f\n", ratio.label, ratio.value);
    }
    return met;
}

} // namespace

int main(int argc, char** argv)
{
    Bench bench;
    const char* tmp = std::getenv("TMPDIR");
    bench.folder = argc > 1 ? argv[1] : std::string(tmp ? tmp : "/tmp") + "/dbserver-bench-" + std::to_string(getpid());
    fs::create_directories(bench.folder);
    setenv("DBSERVER_ROOT", (bench.folder + "/root").c_str(), 1);
    if (!Instance::initialise(bench.folder + "/root", "BENCH", bench.password).ok())
        return 1;

    const char* megabytes = std::getenv("DBSERVER_BENCH_MB");
    const int largeMb = megabytes ? std::atoi(megabytes) : 1024;
    std::cout << "filling a 2 MB and a " << largeMb << " MB database in " << bench.folder << "\n";
    bench.makeDatabase("small", 2);
    bench.makeDatabase("large", largeMb);
    {
        auto large = bench.connect("large");
        bench.run(*large, "CREATE TABLE ticks (at INTEGER)");
    }
    auto master = bench.connect("master");
    Writer writer(bench);
    auto whileWriting = [&writer](const std::function<void()>& work) {
        return [&writer, work] {
            writer.start();
            work();
            writer.stop();
        };
    };

    std::string bak = bench.folder + "/large.bak";
    std::string copy = bench.folder + "/large.copy";
    // The tool's connection and working directory.
    wp::Transaction tr_sql;
    tr_sql.ServerName = Instance::serverName("BENCH");
    tr_sql.LogID = "sa";
    tr_sql.LogPass = bench.password;
    tr_sql.Database = "Master";
    if (tr_sql.connect() != 0)
        return 1;
    const std::string work = bench.folder + "/work";
    fs::create_directories(work);
    std::string started;
    ormsby::GetCurrentDirectoryA(256, started);
    ormsby::SetCurrentDirectoryA(work);
    platform::clock::FakeClock frozen(1000.0, {2024, 1, 5, 8, 3, 9});
    std::string toolBackup;
    auto toolBackupStep = [&] {
        std::string saved;
        ormsby::GetCurrentDirectoryA(256, saved);
        if (!ormsby::enterBackupFolder(saved))
            std::exit(1);
        toolBackup = ormsby::backupPathFor(saved, "large", ormsby::stampOf(frozen.localNow()));
        const long code = ormsby::backupDatabase(tr_sql, "large", toolBackup);
        ormsby::SetCurrentDirectoryA(saved);
        if (code != 0)
            std::exit(1);
    };
    // Every round replaces the file of the round before, the first one included.
    copyWithCp(bench.data("large"), copy);
    bench.run(*master, "BACKUP DATABASE large TO DISK = ?", {bak});
    toolBackupStep();
    auto times = bestOf({
        [&] {
            fs::remove(copy);
            copyWithCp(bench.data("large"), copy);
        },
        [&] {
            fs::remove(copy);
            copyWithCp(bench.data("large"), copy);
            flushFile(copy);
        },
        whileWriting([&] { bench.run(*master, "BACKUP DATABASE large TO DISK = ?", {bak}); }),
        whileWriting(toolBackupStep),
        [&] { bench.run(*master, "RESTORE DATABASE large FROM DISK = ? WITH RECOVERY", {bak}); },
        [&] {
            if (ormsby::restoreDatabase(tr_sql, "large", toolBackup) != 0)
                std::exit(1);
        },
    });
    ormsby::SetCurrentDirectoryA(started);
    // The same writer during a plain cp+fsync, for comparison: what its commit's flush
    // waits while the disk takes a gigabyte, whoever writes it.
    Writer besideCp(bench);
    besideCp.start();
    fs::remove(copy);
    copyWithCp(bench.data("large"), copy);
    flushFile(copy);
    besideCp.stop();
    fs::remove(copy);
    double cp = times[0], cpFsync = times[1], backup = times[2], restore = times[4];
    double toolBackupTime = times[3], toolRestoreTime = times[5];
    auto cycle = [&](const std::string& name) {
        return [&bench, &master, name] {
            bench.detach(*master, name);
            bench.attach(*master, name);
        };
    };
    auto cycles = bestOf({cycle("small"), cycle("large")});
    double small = cycles[0], large = cycles[1];

    // A writer without pause: the backup's wait for the write lock must not starve.
    {
        auto smallDb = bench.connect("small");
        bench.run(*smallDb, "CREATE TABLE ticks (at INTEGER)");
    }
    Writer busy(bench, "small", std::chrono::milliseconds(0));
    int failedBackups = 0;
    busy.start();
    master->setAutoCommit(true);
    for (int i = 0; i < 20; ++i) {
        Status status = master->execute("BACKUP DATABASE small TO DISK = ?", {bench.folder + "/small.bak"});
        if (!status.ok())
            std::cerr << "a backup beside the busy writer: " << status.errorText << "\n";
        failedBackups += !status.ok();
    }
    master->setAutoCommit(false);
    busy.stop();

    std::printf("data file: %.1f MB\n", static_cast<double>(fs::file_size(bench.data("large"))) / 1e6);
    std::printf("backup %.3f s, restore %.3f s, cp %.3f s, cp+fsync %.3f s\n", backup, restore, cp, cpFsync);
    std::printf("ormsby backup %.3f s, restore %.3f s\n", toolBackupTime, toolRestoreTime);
    std::printf("detach+attach: 2 MB %.4f s, %d MB %.4f s\n", small, largeMb, large);
    std::printf("the writer's %ld rows during the backups: longest commit %.1f ms (during a cp+fsync: %.1f ms)\n",
        writer.writes(), writer.longestCommitMs(), besideCp.longestCommitMs());
    const bool met = report({
        {"backup / cp", backup / cp, 0},
        {"restore / cp", restore / cp, 0},
        {"ormsby backup / cp", toolBackupTime / cp, 0},
        {"ormsby restore / cp", toolRestoreTime / cp, 0},
        {"backup / cp+fsync", backup / cpFsync, 1.3},
        {"restore / cp+fsync", restore / cpFsync, 1.3},
        {"ormsby backup / cp+fsync", toolBackupTime / cpFsync, 1.3},
        {"ormsby restore / cp+fsync", toolRestoreTime / cpFsync, 1.3},
        {"ormsby backup / direct backup", toolBackupTime / backup, 1.10},
        {"ormsby restore / direct restore", toolRestoreTime / restore, 1.10},
        {"detach+attach large / 2 MB", large / small, 2.0},
    });
    // In the `name value` form of the other benchmarks' figures.
    const bool writerMet = writer.longestWaitMs() < 100;
    std::printf("writer_wait_max_ms %.1f%s\n", writer.longestWaitMs(), writerMet ? "" : "   over its goal of 100");
    const bool busyMet = busy.longestWaitMs() < 100 && failedBackups == 0;
    std::printf("busy_writer_rows %ld\n", busy.writes());
    std::printf("busy_writer_wait_max_ms %.1f%s\n", busy.longestWaitMs(),
        busy.longestWaitMs() < 100 ? "" : "   over its goal of 100");
    std::printf("busy_writer_failed_backups %d%s\n", failedBackups, failedBackups == 0 ? "" : "   over its goal of 0");
    master.reset();
    tr_sql.disconnect();
    if (argc <= 1)
        fs::remove_all(bench.folder);
    return met && writerMet && busyMet ? 0 : 1;
}
