// A backup is the database at one moment while another process goes on writing and
// checkpointing: every backup taken meanwhile restores to a sound database whose
// rows agree with each other, and the writer never fails for the backup's sake, nor
// the backup for the writer's. While the backup copies the data file, no checkpoint
// of any process writes into it; where another reader keeps the log out of it, the
// backup is copied page by page instead.

#include "tests/platform/dbserver/DbServerFixture.h"

#include "platform/dbserver/BackupCopy.h"
#include "platform/dbserver/Sqlite.h"
#include "platform/fd/RetryOnEintr.h"

#include <poll.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace dbserver_test {
namespace {

// Another process that writes until it is stopped: `body(ready, stop)` runs in it,
// writes "1" into `ready` once it has committed, and returns its exit status once
// stopAsked(stop); what it writes into `ready` after the "1" is its report.
class WriterProcess {
public:
    template <typename Body> explicit WriterProcess(Body body)
    {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            ::_exit(body(ready[1], stop[0]));
        }
        ::close(ready[1]);
        ::close(stop[0]);
        m_stop = stop[1];
        m_ready = ready[0];
        char started = 0;
        platform::fd::retryOnEintr([&] { return ::read(m_ready, &started, 1); });
        m_started = started == '1';
    }
    bool started() const { return m_started; }
    // Stops it; true when it ended with status 0. Its report in `report` when given.
    bool stop(std::string* report = nullptr)
    {
        ::close(m_stop);
        const std::string reported = readUntilClosed(m_ready);
        if (report)
            *report = reported;
        int status = 0;
        platform::fd::retryOnEintr([&] { return ::waitpid(m_pid, &status, 0); });
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    static bool stopAsked(int stop)
    {
        pollfd stopped{stop, POLLIN, 0};
        return ::poll(&stopped, 1, 0) > 0;
    }

private:
    pid_t m_pid = -1;
    int m_stop = -1;
    int m_ready = -1;
    bool m_started = false;
};

// Each of its transactions adds a row and counts it in `total`: a copy that mixes
// two moments shows a count that is not the number of rows. It also copies the log
// into the data file now and then, as other connections' checkpoints do, so that the
// backups meet the log in every state.
class WritingChild {
public:
    explicit WritingChild(const std::string& password)
        : m_process([password](int ready, int stop) { return write(ready, stop, password); })
    {
    }
    bool started() const { return m_process.started(); }
    // Stops it; true when every statement it ran succeeded.
    bool stop() { return m_process.stop(); }

private:
    static int write(int ready, int stop, const std::string& password)
    {
        Status status;
        auto shop = Connection::connect({Instance::serverName(kInstance), "sa", password, "shop"}, status);
        if (!shop)
            return 2;
        for (int n = 1;; ++n) {
            if (!shop->execute("INSERT INTO ledger (payload) VALUES (randomblob(3000))").ok()
                || !shop->execute("UPDATE total SET n = n + 1").ok() || !shop->commit().ok())
                return 1;
            if (n == 1)
                (void)!::write(ready, "1", 1);
            if (n % 20 == 0) {
                shop->setAutoCommit(true);
                shop->execute("PRAGMA wal_checkpoint(PASSIVE)");
                shop->setAutoCommit(false);
            }
            if (WriterProcess::stopAsked(stop))
                return 0;
        }
    }

    WriterProcess m_process;
};

// A cashier at its fastest: another process that commits small transactions in a
// tight loop with SQLite's own handle and statements prepared once, so that the write
// lock is free only for the few microseconds between two of them. It keeps the
// longest one of its transactions took, the wait for the lock included.
class TightWriter {
public:
    explicit TightWriter(const std::string& dataFile)
        : m_process([dataFile](int ready, int stop) { return write(ready, stop, dataFile); })
    {
    }
    bool started() const { return m_process.started(); }
    // Stops it; true when every transaction it ran committed. The longest one then.
    bool stop(double& longestMs)
    {
        std::string report;
        const bool stopped = m_process.stop(&report);
        longestMs = std::strtod(report.c_str(), nullptr);
        return stopped;
    }

private:
    static int write(int ready, int stop, const std::string& dataFile)
    {
        std::string error;
        sqlite::Db db = sqlite::open(dataFile, sqlite::OpenMode::ReadWrite, error);
        if (!db)
            return 2;
        sqlite::Statement steps[] = {sqlite::prepare(db.get(), "BEGIN IMMEDIATE", error),
            sqlite::prepare(db.get(), "INSERT INTO ledger (payload) VALUES (randomblob(100))", error),
            sqlite::prepare(db.get(), "UPDATE total SET n = n + 1", error), sqlite::prepare(db.get(), "COMMIT", error)};
        std::chrono::steady_clock::duration longest{};
        for (int n = 1; n == 1 || !WriterProcess::stopAsked(stop); ++n) {
            const auto began = std::chrono::steady_clock::now();
            for (sqlite::Statement& step : steps) {
                if (!step || sqlite3_step(step.get()) != SQLITE_DONE)
                    return 1;
                sqlite3_reset(step.get());
            }
            longest = std::max(longest, std::chrono::steady_clock::now() - began);
            if (n == 1)
                (void)!::write(ready, "1", 1);
        }
        const std::string text = std::to_string(std::chrono::duration<double, std::milli>(longest).count());
        return ::write(ready, text.data(), text.size()) > 0 ? 0 : 1;
    }

    WriterProcess m_process;
};

using BackupSnapshotTest = DbServerFixture;

TEST_F(BackupSnapshotTest, BackupsTakenWhileAnotherProcessWritesAreEachOneMomentOfTheDatabase)
{
    makeFiles("shop",
        "CREATE TABLE ledger (id INTEGER PRIMARY KEY, payload BLOB);"
        "CREATE TABLE total (n INTEGER); INSERT INTO total VALUES (0);");
    auto connection = master();
    ASSERT_TRUE(attach(*connection, "shop", "shop").ok());
    connection->setAutoCommit(true);
    {
        auto shop = connect("shop");
        ASSERT_TRUE(shop->execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) "
                                  "INSERT INTO ledger (payload) SELECT randomblob(3000) FROM c")
                        .ok());
        ASSERT_TRUE(shop->execute("UPDATE total SET n = 2000").ok());
        ASSERT_TRUE(shop->commit().ok());
    }
    constexpr int kBackups = 12;
    // What had been committed when each backup began and when it ended: the moment
    // it holds lies between.
    std::vector<std::pair<std::int64_t, std::int64_t>> bounds;
    auto reader = connect("shop");
    WritingChild writer(kPassword);
    ASSERT_TRUE(writer.started());
    for (int i = 0; i < kBackups; ++i) {
        const std::int64_t before = count(*reader, "SELECT n FROM total");
        Status status = connection->execute("BACKUP DATABASE shop TO DISK = ?", {path(std::to_string(i) + ".bak")});
        ASSERT_TRUE(status.ok()) << i << ": " << status.errorText;
        bounds.emplace_back(before, count(*reader, "SELECT n FROM total"));
    }
    EXPECT_TRUE(writer.stop()) << "a write of the other process failed";
    reader.reset();

    std::set<std::int64_t> moments;
    for (int i = 0; i < kBackups; ++i) {
        Status status = connection->execute(
            "RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {path(std::to_string(i) + ".bak")});
        ASSERT_TRUE(status.ok()) << i << ": " << status.errorText;
        auto shop = connect("shop");
        ASSERT_TRUE(shop);
        Row check;
        ASSERT_TRUE(shop->selectOne("PRAGMA integrity_check", {}, check).ok());
        EXPECT_EQ(toText(check[0]), "ok") << i;
        const std::int64_t rows = count(*shop, "SELECT COUNT(*) FROM ledger");
        EXPECT_EQ(count(*shop, "SELECT n FROM total"), rows) << i;
        EXPECT_GE(rows, bounds[i].first) << i << ": a moment before the backup began";
        EXPECT_LE(rows, bounds[i].second) << i << ": a moment after the backup ended";
        moments.insert(rows);
    }
    EXPECT_GT(moments.size(), 1u) << "every backup saw the same moment: the writer wrote nothing meanwhile";
}

// The ledger database of the tests above, attached as shop with `rows` rows, and the
// statements on it.
class BackupBesideOthersTest : public DbServerFixture {
protected:
    void SetUp() override
    {
        DbServerFixture::SetUp();
        makeFiles("shop",
            "CREATE TABLE ledger (id INTEGER PRIMARY KEY, payload BLOB);"
            "CREATE TABLE total (n INTEGER); INSERT INTO total VALUES (0);");
        m_master = master();
        ASSERT_TRUE(attach(*m_master, "shop", "shop").ok());
        m_master->setAutoCommit(true);
        ASSERT_NO_FATAL_FAILURE(addRows(1000));
    }
    void TearDown() override
    {
        backupcopy::observe(nullptr);
        DbServerFixture::TearDown();
    }
    void addRows(int rows)
    {
        auto shop = connect("shop");
        ASSERT_TRUE(shop->execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
                                  "INSERT INTO ledger (payload) SELECT randomblob(3000) FROM c",
                            {std::int64_t{rows}})
                        .ok());
        ASSERT_TRUE(shop->execute("UPDATE total SET n = n + ?", {std::int64_t{rows}}).ok());
        ASSERT_TRUE(shop->commit().ok());
    }
    Status backup(const std::string& file) { return m_master->execute("BACKUP DATABASE shop TO DISK = ?", {file}); }
    // The rows a backup restores, once its database was checked sound and its count
    // agrees with its rows; -1 when not.
    std::int64_t restoredRows(const std::string& file)
    {
        Status status = m_master->execute("RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {file});
        EXPECT_TRUE(status.ok()) << status.errorText;
        auto shop = connect("shop");
        if (!status.ok() || !shop)
            return -1;
        Row check;
        EXPECT_TRUE(shop->selectOne("PRAGMA integrity_check", {}, check).ok());
        const std::int64_t rows = count(*shop, "SELECT COUNT(*) FROM ledger");
        return !check.empty() && toText(check[0]) == "ok" && count(*shop, "SELECT n FROM total") == rows ? rows : -1;
    }
    std::unique_ptr<Connection> m_master;
};

// A cashier that commits small transactions in a tight loop leaves the write lock free
// only between two of them: every backup still gets it in time. The longest the
// writer waited is printed (bench/dbserver_bench.sh holds it to its goal).
TEST_F(BackupBesideOthersTest, EveryBackupSucceedsBesideAWriterThatCommitsWithoutPause)
{
    TightWriter writer(dataFile("shop"));
    ASSERT_TRUE(writer.started());
    int failed = 0;
    for (int i = 0; i < 20; ++i) {
        Status status = backup(path("busy" + std::to_string(i) + ".bak"));
        EXPECT_TRUE(status.ok()) << i << ": " << status.errorText;
        failed += !status.ok();
    }
    double longestMs = 0;
    EXPECT_TRUE(writer.stop(longestMs)) << "a transaction of the other process failed";
    EXPECT_EQ(failed, 0);
    std::printf("writer_longest_transaction_ms %.1f (20 backups beside it)\n", longestMs);
    RecordProperty("writer_longest_transaction_ms", std::to_string(longestMs));
    // Each backup holds a moment of the writer's, its count agreeing with its rows.
    EXPECT_GT(restoredRows(path("busy19.bak")), 1000);
}

// Another process that, on each request, commits a row and then runs a checkpoint of
// every mode on the data file (with SQLite's own handle, a short busy timeout), and
// answers with what each did: "<mode> <rc> <frames in the log> <frames checkpointed>; "
// for PASSIVE (0), FULL, RESTART and TRUNCATE in turn. A commit that fails ends it.
class CheckpointingChild {
public:
    CheckpointingChild(const std::string& dataFile, const std::string& password)
    {
        int requests[2];
        int answers[2];
        if (::pipe(requests) != 0 || ::pipe(answers) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(requests[1]);
            ::close(answers[0]);
            ::_exit(serve(requests[0], answers[1], dataFile, password));
        }
        ::close(requests[0]);
        ::close(answers[1]);
        m_requests = requests[1];
        m_answers = answers[0];
    }
    ~CheckpointingChild()
    {
        ::close(m_requests);
        ::close(m_answers);
        int status = 0;
        if (m_pid > 0)
            platform::fd::retryOnEintr([&] { return ::waitpid(m_pid, &status, 0); });
    }
    // Commits and checkpoints once; its answer, or "" when it ended.
    std::string commitAndCheckpoint()
    {
        if (::write(m_requests, "c", 1) != 1)
            return "";
        std::string answer;
        char c;
        while (::read(m_answers, &c, 1) == 1 && c != '\0')
            answer += c;
        return answer;
    }

private:
    static int serve(int requests, int answers, const std::string& dataFile, const std::string& password)
    {
        Status status;
        auto shop = Connection::connect({Instance::serverName(kInstance), "sa", password, "shop"}, status);
        std::string error;
        sqlite::Db own = sqlite::open(dataFile, sqlite::OpenMode::ReadWrite, error);
        // A handle checkpoints only once it has read the database (and so knows its log).
        if (!shop || !own || !sqlite::queryText(own.get(), "SELECT count(*) FROM sqlite_master", {}, error))
            return 2;
        sqlite3_busy_timeout(own.get(), 50);
        for (char request; ::read(requests, &request, 1) == 1;) {
            if (!shop->execute("INSERT INTO ledger (payload) VALUES (randomblob(3000))").ok()
                || !shop->execute("UPDATE total SET n = n + 1").ok() || !shop->commit().ok())
                return 1;
            std::string answer;
            for (int mode : {SQLITE_CHECKPOINT_PASSIVE, SQLITE_CHECKPOINT_FULL, SQLITE_CHECKPOINT_RESTART,
                     SQLITE_CHECKPOINT_TRUNCATE}) {
                int log = -1;
                int done = -1;
                const int rc = sqlite3_wal_checkpoint_v2(own.get(), "main", mode, &log, &done);
                answer += std::to_string(mode) + " " + std::to_string(rc) + " " + std::to_string(log) + " "
                    + std::to_string(done) + "; ";
            }
            if (::write(answers, answer.c_str(), answer.size() + 1) != static_cast<ssize_t>(answer.size() + 1))
                return 1;
        }
        return 0;
    }

    pid_t m_pid = -1;
    int m_requests = -1;
    int m_answers = -1;
};

// What each backup's copy met: how it was made, and, where the data file was held,
// whether the other process's commit and checkpoints left the data file as it was.
class CheckpointsDuringTheCopy : public backupcopy::Observer {
public:
    explicit CheckpointsDuringTheCopy(CheckpointingChild& child)
        : m_child(child)
    {
    }
    void copying(backupcopy::Way way, const std::string& dataFile) override
    {
        std::string met = way == backupcopy::Way::HeldDataFile ? "held" : "page by page";
        if (way == backupcopy::Way::HeldDataFile) {
            const std::string before = testsupport::readFile(dataFile);
            const std::string answer = m_child.commitAndCheckpoint();
            met += testsupport::readFile(dataFile) == before ? ", data file unchanged" : ", data file written";
            m_answers.push_back(answer);
        }
        m_met.push_back(met);
    }
    std::vector<std::string> m_met;
    std::vector<std::string> m_answers;

private:
    CheckpointingChild& m_child;
};

// The read the backup holds keeps every checkpoint of another process out of the data
// file while it is copied: the other process commits, then checkpoints in every mode,
// between the moment the backup holds and its copy; the data file stays byte for byte
// as it was, and the backup restores to that moment, without the commit.
TEST_F(BackupBesideOthersTest, NoCheckpointOfAnotherProcessWritesIntoTheDataFileWhileTheBackupCopiesIt)
{
    constexpr int kBackups = 4;
    std::vector<std::int64_t> moments;
    {
        CheckpointingChild child(dataFile("shop"), kPassword);
        CheckpointsDuringTheCopy observer(child);
        backupcopy::observe(&observer);
        for (int i = 0; i < kBackups; ++i) {
            SCOPED_TRACE(i);
            // Frames in the log that the backup's own checkpoint writes into the data file.
            ASSERT_NO_FATAL_FAILURE(addRows(50));
            auto shop = connect("shop");
            moments.push_back(count(*shop, "SELECT n FROM total"));
            shop.reset();
            Status status = backup(path(std::to_string(i) + ".bak"));
            ASSERT_EQ(observer.m_met.size(), static_cast<size_t>(i + 1));
            const std::string& answer = observer.m_answers.back();
            EXPECT_EQ(observer.m_met.back(), "held, data file unchanged") << answer;
            // The passive checkpoint had the commit's frames to write, and wrote none.
            int rc = -1, inLog = -1, checkpointed = -1;
            ASSERT_EQ(std::sscanf(answer.c_str(), "0 %d %d %d;", &rc, &inLog, &checkpointed), 3) << answer;
            EXPECT_EQ(rc, SQLITE_OK) << answer;
            EXPECT_GT(inLog, checkpointed) << answer;
            ASSERT_TRUE(status.ok()) << status.errorText;
        }
        backupcopy::observe(nullptr);
    }
    // Restored once the other process, whose connection keeps restores out, is gone.
    for (int i = 0; i < kBackups; ++i)
        EXPECT_EQ(restoredRows(path(std::to_string(i) + ".bak")), moments[i]) << i;
}

// A reader of another connection that stays on an older moment keeps the log out of
// the data file: the backup does not wait for it, it is copied page by page, and holds
// what was committed when it was taken.
TEST_F(BackupBesideOthersTest, AReaderThatKeepsTheLogOutOfTheDataFileGetsThePageByPageCopy)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool reading = false;
    bool released = false;
    std::thread reader([&] {
        auto shop = connect("shop");
        shop->queryEach("SELECT id FROM ledger", {}, [&](const ResultRow&) {
            std::unique_lock lock(mutex);
            reading = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return reading; });
    }
    ASSERT_NO_FATAL_FAILURE(addRows(200));
    struct Ways : backupcopy::Observer {
        void copying(backupcopy::Way way, const std::string&) override { ways.push_back(way); }
        std::vector<backupcopy::Way> ways;
    } ways;
    backupcopy::observe(&ways);
    Status status = backup(path("shop.bak"));
    backupcopy::observe(nullptr);
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    reader.join();
    ASSERT_TRUE(status.ok()) << status.errorText;
    EXPECT_EQ(ways.ways, std::vector<backupcopy::Way>{backupcopy::Way::PageByPage});
    EXPECT_EQ(restoredRows(path("shop.bak")), 1200);
}

// A backup that cannot have the write lock within the time a statement waits says so
// in the text of a lock held too long, leaves nothing behind, and succeeds once the
// lock is free.
TEST_F(BackupBesideOthersTest, ABackupThatCannotHaveTheWriteLockSaysSoAndLeavesNothing)
{
    auto holder = connect("shop");
    ASSERT_TRUE(holder->execute("UPDATE total SET n = n").ok()); // AutoCommit off: it holds the lock
    Status status = backup(path("shop.bak"));
    EXPECT_EQ(status.kind, ErrorKind::Locked);
    EXPECT_EQ(status.errorText,
        "BACKUP DATABASE of 'shop' failed: Database 'shop' is locked: another connection held it for longer than the "
        "5 seconds a statement waits.");
    for (const auto& entry : fs::directory_iterator(m_dir))
        EXPECT_EQ(entry.path().filename().string().find("shop.bak"), std::string::npos) << entry.path();
    ASSERT_TRUE(holder->commit().ok());
    status = backup(path("shop.bak"));
    EXPECT_TRUE(status.ok()) << status.errorText;
}

} // namespace
} // namespace dbserver_test
