// The change watch against a real server of each engine: another connection's commit
// is reported within a second, a burst of commits in a few calls, a read or a rollback
// in none, and the watch stops at once when destroyed. Each case runs on
// an embedded instance of its own and (as "<case>/postgresql") on an instance of its own
// of the run's PostgreSQL server.

#include "platform/dbserver/ChangeWatch.h"
#include "platform/dbserver/Connection.h"
#include "platform/dbserver/DatabaseFiles.h"
#include "platform/dbserver/Instance.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace platform::dbserver;
using Clock = std::chrono::steady_clock;

constexpr const char* kSchema = "CREATE TABLE orders (k char(10) COLLATE CITRIM PRIMARY KEY, v INTEGER);\n"
                                "CREATE TABLE other (k char(10) COLLATE CITRIM PRIMARY KEY);";

bool onPostgres()
{
    const char* engine = std::getenv("FOH_TEST_ENGINE");
    return engine && std::string(engine) == "postgresql";
}

template <typename Condition> bool waitFor(Condition condition, int ms)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class ChangeWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        ::setenv("DBSERVER_ROOT", (m_dir / "root").c_str(), 1);
        ::setenv("REGISTRY_FILE", (m_dir / "winreg.ini").c_str(), 1);
        ::setenv("DBSERVER_SERVERS_FILE", (m_dir / "servers.ini").c_str(), 1);
        fs::create_directories(m_dir / "root");
        if (onPostgres()) {
            std::string error;
            testsupport::PostgresServer* server = testsupport::SharedPostgresServer::instance(error);
            ASSERT_NE(server, nullptr) << error;
            // An instance of each test's own: the cases of one run of the executable share
            // the server, and each attaches a database of the same name.
            static int tests = 0;
            const std::string instance = "CHW" + std::to_string(::getpid()) + "T" + std::to_string(++tests);
            ASSERT_EQ(runInit(server->address(), server->port(), instance, server->saPassword()), 0);
            m_options = {server->address() + "\\" + instance, "sa", server->saPassword(), "watched"};
        } else {
            ASSERT_TRUE(Instance::initialise((m_dir / "root").string(), "KORVENT", "fixture-sa-password").ok());
            m_options = {Instance::serverName("KORVENT"), "sa", "fixture-sa-password", "watched"};
        }
        const std::string data = (m_dir / "watched_Data.MDF").string();
        const std::string log = (m_dir / "watched_Log.LDF").string();
        ASSERT_TRUE(DatabaseFiles::create(data, log, kSchema).ok());
        ConnectOptions master = m_options;
        master.database = "Master";
        Status status;
        auto connection = Connection::connect(master, status);
        ASSERT_TRUE(connection) << status.errorText;
        connection->setAutoCommit(true);
        status = connection->execute("EXEC sp_attach_db ?, ?, ?", {std::string("watched"), data, log});
        ASSERT_TRUE(status.ok()) << status.errorText;
        m_writer = Connection::connect(m_options, status);
        ASSERT_TRUE(m_writer) << status.errorText;
        m_writer->setAutoCommit(false);
    }

    int runInit(const std::string& host, int port, const std::string& instance, const std::string& password)
    {
        return testsupport::runTool(testsupport::serverTool("dbserver-init"),
            {"--engine", "postgresql", "--host", host, "--port", std::to_string(port), instance}, password + "\n",
            m_dir)
            .status;
    }

    void commitOne(const std::string& key)
    {
        ASSERT_TRUE(m_writer->execute("INSERT INTO orders (k, v) VALUES (?, 1)", {key}).ok());
        ASSERT_TRUE(m_writer->commit().ok());
    }

    std::unique_ptr<ChangeWatch> watch()
    {
        auto made
            = std::make_unique<ChangeWatch>(m_options, std::vector<std::string>{"orders"}, [this](std::uint64_t news) {
                  m_lastNews = news;
                  ++m_calls;
              });
        EXPECT_TRUE(waitFor([&] { return made->listening(); }, 20000));
        // What the set-up committed is not counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_calls = 0;
        return made;
    }

    testsupport::TempFolder m_temp;
    fs::path m_dir;
    ConnectOptions m_options;
    std::unique_ptr<Connection> m_writer;
    std::atomic<int> m_calls{0};
    std::atomic<std::uint64_t> m_lastNews{0};
};

} // namespace

TEST_F(ChangeWatchTest, AnotherConnectionsCommitIsReportedWithinASecond)
{
    auto watching = watch();
    for (int i = 0; i < 3; ++i) {
        const int before = m_calls;
        const Clock::time_point committed = Clock::now();
        commitOne("k" + std::to_string(i));
        ASSERT_TRUE(waitFor([&] { return m_calls > before; }, 1000)) << "commit " << i;
        std::printf("reported %.1f ms after the commit\n",
            std::chrono::duration<double, std::milli>(Clock::now() - committed).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

TEST_F(ChangeWatchTest, ReadsAndRollbacksAreNotReported)
{
    auto watching = watch();
    Row row;
    m_writer->selectOne("SELECT count(*) FROM orders", {}, row);
    ASSERT_TRUE(m_writer->execute("INSERT INTO orders (k, v) VALUES ('gone', 1)").ok());
    ASSERT_TRUE(m_writer->rollback().ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(m_calls, 0) << "a read or a rollback was reported";
    commitOne("kept");
    EXPECT_TRUE(waitFor([&] { return m_calls > 0; }, 1000));
}

TEST_F(ChangeWatchTest, ABurstOfCommitsIsReportedInAFewCallsAndTheWatchStopsAtOnce)
{
    auto watching = watch();
    const Clock::time_point first = Clock::now();
    for (int i = 0; i < 20; ++i)
        commitOne("b" + std::to_string(i));
    const double span = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
    ASSERT_TRUE(waitFor([&] { return m_calls > 0; }, 1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // One call at once, then at most one for each 100 ms of the burst.
    std::printf("20 commits in %.0f ms: %d calls\n", span, m_calls.load());
    EXPECT_LE(m_calls, 2 + static_cast<int>(span / 100));
    const Clock::time_point stopping = Clock::now();
    watching.reset();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - stopping).count();
    EXPECT_LT(ms, 500.0);
    const int after = m_calls;
    commitOne("late");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(m_calls, after) << "a call after the watch was destroyed";
}

// A reader's own commit, read right after it: takeAsSeen() counts it as read, so no later
// call reports it, whether the watch had heard of it yet or not; the next commit is
// reported with a higher number. Each round races the watch's own look.
TEST_F(ChangeWatchTest, WhatWasCommittedBeforeTakeAsSeenIsNeverReportedAfterIt)
{
    auto watching = watch();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        commitOne("own" + std::to_string(round));
        const std::uint64_t seen = watching->takeAsSeen();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_LE(m_lastNews.load(), seen) << "the commit read was reported again";
        commitOne("other" + std::to_string(round));
        EXPECT_TRUE(waitFor([&] { return m_lastNews.load() > seen; }, 1000)) << "a later commit went unreported";
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
}
