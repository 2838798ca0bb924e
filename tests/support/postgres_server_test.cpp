// The PostgreSQL test server harness against real servers: one of each case's own on
// 127.0.0.3 (apart from the run's shared one on 127.0.0.2), reached over TCP through libpq
// as a client of the engine reaches it.

#include "tests/support/PostgresServer.h"

#include "platform/ini/IniFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using testsupport::PostgresServer;
using testsupport::PostgresServerOptions;

namespace {

constexpr const char* kOwnAddress = "127.0.0.3";

struct Answer {
    bool connected = false;
    std::string value; // the first column of the first row, or the error text
};

// Connects with the connection string, runs the statements and gives the first value of
// the last result, or why the connection or a statement failed.
Answer query(const std::string& connection, const std::string& sql)
{
    std::unique_ptr<PGconn, decltype(&PQfinish)> link(PQconnectdb(connection.c_str()), &PQfinish);
    if (PQstatus(link.get()) != CONNECTION_OK)
        return {false, PQerrorMessage(link.get())};
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(link.get(), sql.c_str()), &PQclear);
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        return {true, "error: " + std::string(PQresultErrorMessage(result.get()))};
    return {true, PQntuples(result.get()) > 0 ? PQgetvalue(result.get(), 0, 0) : ""};
}

PostgresServerOptions ownServer()
{
    PostgresServerOptions options;
    options.address = kOwnAddress;
    return options;
}

std::string commandLine(const fs::path& process)
{
    std::string line = testsupport::readFile((process / "cmdline").string());
    for (char& c : line)
        if (c == '\0')
            c = ' ';
    return line;
}

TEST(PostgresServer, SaLogsInOverTcpWithItsPasswordAndNoOtherAsItIsNoSuperuser)
{
    PostgresServer server;
    std::string error;
    ASSERT_TRUE(server.start(ownServer(), error)) << error;
    EXPECT_EQ(server.address(), kOwnAddress);
    EXPECT_GT(server.port(), 0);
    EXPECT_GE(server.saPassword().size(), 16u);

    const Answer answer = query(server.saConnectionString(),
        "SELECT current_user || ' ' || inet_server_addr() || ' ' || inet_server_port() || ' ' || concat_ws(' ', "
        "rolsuper, rolcreatedb, rolcreaterole) FROM pg_roles WHERE rolname = current_user");
    ASSERT_TRUE(answer.connected) << answer.value;
    EXPECT_EQ(answer.value, "sa " + std::string(kOwnAddress) + "/32 " + std::to_string(server.port()) + " f t t");

    const Answer wrongPassword
        = query(server.saConnectionString() + " password=not-" + server.saPassword(), "SELECT 1");
    EXPECT_FALSE(wrongPassword.connected);
    EXPECT_NE(wrongPassword.value.find("password authentication failed for user \"sa\""), std::string::npos)
        << wrongPassword.value;

    // The superuser has no password and no TCP line at all.
    const Answer superuser = query("host=" + server.address() + " port=" + std::to_string(server.port())
            + " user=postgres password=x dbname=postgres connect_timeout=10",
        "SELECT 1");
    EXPECT_FALSE(superuser.connected);

    std::string output;
    ASSERT_TRUE(server.runAsSuperuser("SELECT rolname FROM pg_roles WHERE rolname = 'sa';\n", output, error)) << error;
    EXPECT_EQ(output, "sa\n");
    EXPECT_FALSE(server.runAsSuperuser("SELECT no_such_column;\n", output, error));
    EXPECT_NE(error.find("no_such_column"), std::string::npos) << error;
}

TEST(PostgresServer, PasswordIsOnNoCommandLineAndInNoLogWhileTheServerStarts)
{
    PostgresServerOptions options = ownServer();
    options.saPassword = "Pw-" + std::to_string(::getpid()) + "-cmdline-watch";
    std::atomic<bool> starting{true};
    std::set<std::string> seen;
    std::set<std::string> leaks;
    std::thread watcher([&] {
        while (starting) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator("/proc", ec)) {
                const std::string line = commandLine(entry.path());
                seen.insert(line);
                if (line.find(options.saPassword) != std::string::npos)
                    leaks.insert(line);
            }
        }
    });
    PostgresServer server;
    std::string error;
    const bool started = server.start(options, error);
    starting = false;
    watcher.join();
    ASSERT_TRUE(started) << error;
    EXPECT_TRUE(leaks.empty()) << *leaks.begin();
    // The watcher saw the server's own programs run, so it watched while it mattered.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
        [&](const std::string& line) { return line.find(server.dataFolder()) != std::string::npos; }));
    EXPECT_EQ(server.logText().find(options.saPassword), std::string::npos);
    EXPECT_EQ(query(server.saConnectionString(), "SELECT 1").value, "1");
}

TEST(PostgresServer, StopRefusesConnectionsAndStartAgainServesOnTheSamePort)
{
    PostgresServer server;
    std::string error;
    ASSERT_TRUE(server.start(ownServer(), error)) << error;
    const int port = server.port();
    const pid_t first = server.pid();
    // sa makes its own database: the public schema of another's is not open to it.
    ASSERT_EQ(query(server.saConnectionString(), "CREATE DATABASE shop").value, "");
    ASSERT_EQ(
        query(server.saConnectionString("shop"), "CREATE TABLE kept (n int); INSERT INTO kept VALUES (7)").value, "");

    ASSERT_TRUE(server.stop(error)) << error;
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(first) + "/cwd")) << "postmaster " << first << " still runs";
    const Answer refused = query(server.saConnectionString(), "SELECT 1");
    EXPECT_FALSE(refused.connected);
    EXPECT_NE(refused.value.find("Connection refused"), std::string::npos) << refused.value;
    EXPECT_FALSE(server.stop(error));

    ASSERT_TRUE(server.startAgain(error)) << error;
    EXPECT_EQ(server.port(), port);
    EXPECT_NE(server.pid(), first);
    EXPECT_EQ(query(server.saConnectionString("shop"), "SELECT n FROM kept").value, "7");
}

// Twice, so a kill after a recovery is covered too, with a client connected when it happens.
TEST(PostgresServer, KilledServerStartsAgainWithWhatWasCommitted)
{
    PostgresServerOptions options = ownServer();
    options.durability = PostgresServerOptions::Durability::Fsync;
    PostgresServer server;
    std::string error;
    ASSERT_TRUE(server.start(options, error)) << error;
    ASSERT_EQ(query(server.saConnectionString(), "CREATE DATABASE shop").value, "");
    ASSERT_EQ(query(server.saConnectionString("shop"), "CREATE TABLE orders (n int)").value, "");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::unique_ptr<PGconn, decltype(&PQfinish)> held(
            PQconnectdb(server.saConnectionString("shop").c_str()), &PQfinish);
        ASSERT_EQ(PQstatus(held.get()), CONNECTION_OK) << PQerrorMessage(held.get());
        PQclear(PQexec(held.get(), ("INSERT INTO orders VALUES (" + std::to_string(round) + ")").c_str()));
        const pid_t killed = server.pid();

        ASSERT_TRUE(server.kill(error)) << error;
        const Answer refused = query(server.saConnectionString(), "SELECT 1");
        EXPECT_NE(refused.value.find("Connection refused"), std::string::npos) << refused.value;

        ASSERT_TRUE(server.startAgain(error)) << error;
        EXPECT_NE(server.pid(), killed);
        EXPECT_EQ(
            query(server.saConnectionString("shop"), "SELECT string_agg(n::text, ',' ORDER BY n) FROM orders").value,
            round == 1 ? "1" : "1,2");
    }
    EXPECT_NE(server.logText().find("database system was interrupted"), std::string::npos);
}

TEST(PostgresServer, HbaLinesRefuseOneRoleAndLetAnotherIn)
{
    PostgresServer server;
    std::string error;
    ASSERT_TRUE(server.start(ownServer(), error)) << error;
    std::string output;
    ASSERT_TRUE(server.runAsSuperuser("CREATE ROLE clerk LOGIN PASSWORD 'clerk-pw';\n", output, error)) << error;
    const std::string clerk = "host=" + server.address() + " port=" + std::to_string(server.port())
        + " user=clerk password=clerk-pw dbname=postgres connect_timeout=10";

    // A client of a loopback address connects from 127.0.0.1, whichever address it dials.
    ASSERT_TRUE(server.setHbaLines({"host all sa 127.0.0.0/8 reject", "host all all 127.0.0.0/8 scram-sha-256"}, error))
        << error;
    const Answer refused = query(server.saConnectionString(), "SELECT 1");
    EXPECT_FALSE(refused.connected);
    EXPECT_NE(refused.value.find("pg_hba.conf rejects connection"), std::string::npos) << refused.value;
    EXPECT_EQ(query(clerk, "SELECT current_user").value, "clerk");

    EXPECT_FALSE(server.setHbaLines({"host all all nowhere-at-all/99 md5"}, error));
    EXPECT_NE(error.find("pg_hba.conf refused"), std::string::npos) << error;

    ASSERT_TRUE(server.setHbaLines(PostgresServer::defaultHbaLines(), error)) << error;
    EXPECT_EQ(query(server.saConnectionString(), "SELECT current_user").value, "sa");
}

TEST(PostgresServer, TlsOptionServesEncryptedConnectionsWithItsCertificate)
{
    PostgresServerOptions options = ownServer();
    options.tls = PostgresServerOptions::Tls::On;
    PostgresServer server;
    std::string error;
    ASSERT_TRUE(server.start(options, error)) << error;
    const std::string sslQuery = "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()";
    EXPECT_EQ(
        query(server.saConnectionString() + " sslmode=verify-full sslrootcert=" + server.certificateFile(), sslQuery)
            .value,
        "t");
    EXPECT_EQ(query(server.saConnectionString() + " sslmode=disable", sslQuery).value, "f");

    PostgresServer plain;
    ASSERT_TRUE(plain.start(ownServer(), error)) << error;
    const Answer refused = query(plain.saConnectionString() + " sslmode=require", sslQuery);
    EXPECT_FALSE(refused.connected);
    EXPECT_NE(refused.value.find("server does not support SSL"), std::string::npos) << refused.value;
}

TEST(PostgresServer, ServersFileEntryIsNamedByAddressAndInstance)
{
    testsupport::TempFolder folder;
    const std::string path = folder / "servers.ini";
    testsupport::writeFile(path, "[OTHER\\ONE]\nPort=1\n");
    PostgresServer server;
    std::string error;
    ASSERT_TRUE(server.start(ownServer(), error)) << error;
    ASSERT_TRUE(server.writeServersFileEntry(path, "FOH", error)) << error;
    ASSERT_TRUE(server.writeServersFileEntry(path, "SECURE", error, "require")) << error;
    ASSERT_TRUE(server.writeServersFileEntry(path, "FOH", error)) << error;

    const std::string port = std::to_string(server.port());
    EXPECT_EQ(testsupport::readFile(path),
        "[OTHER\\ONE]\nPort=1\n[127.0.0.3\\FOH]\nPort=" + port + "\n[127.0.0.3\\SECURE]\nPort=" + port
            + "\nTLS=require\n");
}

// The segment's key and identifier are the seventh line of postmaster.pid.
int sharedMemoryId(const std::string& dataFolder)
{
    std::istringstream lines(testsupport::readFile(dataFolder + "/postmaster.pid"));
    std::string line, last;
    for (int number = 1; std::getline(lines, line); ++number)
        if (number == 7)
            last = line;
    long key = 0;
    int id = -1;
    std::istringstream(last) >> key >> id;
    return id;
}

TEST(PostgresServer, EndOfScopeAfterAKillLeavesNoSharedMemoryBehind)
{
    int id = -1;
    {
        PostgresServer server;
        std::string error;
        ASSERT_TRUE(server.start(ownServer(), error)) << error;
        id = sharedMemoryId(server.dataFolder());
        ASSERT_GE(id, 0);
        ASSERT_TRUE(server.kill(error)) << error;
        shmid_ds info{};
        ASSERT_EQ(::shmctl(id, IPC_STAT, &info), 0) << "the killed server's segment should be left for the test";
    }
    shmid_ds info{};
    EXPECT_NE(::shmctl(id, IPC_STAT, &info), 0) << "segment " << id << " left behind";
}

TEST(PostgresServer, EndOfScopeStopsTheServerAndRemovesItsFolder)
{
    std::string folder;
    pid_t pid = 0;
    {
        PostgresServer server;
        std::string error;
        ASSERT_TRUE(server.start(ownServer(), error)) << error;
        folder = server.folder();
        pid = server.pid();
        EXPECT_TRUE(fs::exists(server.dataFolder() + "/postmaster.pid"));
    }
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid) + "/cwd")) << "postmaster " << pid << " still runs";
}

TEST(SharedPostgresServer, TheRunsServerIsReachableThroughItsStateFile)
{
    std::string error;
    PostgresServer* server = testsupport::SharedPostgresServer::instance(error);
    ASSERT_NE(server, nullptr) << error;
    EXPECT_EQ(server->address(), "127.0.0.2");
    EXPECT_EQ(query(server->saConnectionString(), "SELECT current_user").value, "sa");
    std::string output;
    ASSERT_TRUE(server->runAsSuperuser("SELECT 40 + 2;\n", output, error)) << error;
    EXPECT_EQ(output, "42\n");
}

TEST(SharedPostgresServer, AMissingStateFileFailsWithTheReason)
{
    // A process of its own, started afresh: instance() keeps what it found for the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string missing = "/nonexistent/pg-test-server.state";
    EXPECT_EXIT(
        {
            ::setenv("FOH_PG_TEST_SERVER_STATE", missing.c_str(), 1);
            std::string error;
            if (testsupport::SharedPostgresServer::instance(error) == nullptr) {
                fprintf(stderr, "%s", error.c_str());
                ::_exit(3);
            }
            ::_exit(0);
        },
        ::testing::ExitedWithCode(3), "cannot read the state file /nonexistent/pg-test-server.state.*pg_server.start");
    EXPECT_EXIT(
        {
            ::unsetenv("FOH_PG_TEST_SERVER_STATE");
            std::string error;
            if (testsupport::SharedPostgresServer::instance(error) == nullptr) {
                fprintf(stderr, "%s", error.c_str());
                ::_exit(3);
            }
            ::_exit(0);
        },
        ::testing::ExitedWithCode(3), "FOH_PG_TEST_SERVER_STATE is not set.*POSTGRES");
}

} // namespace
