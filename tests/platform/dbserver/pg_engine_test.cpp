// The PostgreSQL engine behind Connection, against real servers the tests start: the
// tools end to end (set-up, attach of the shipped files, statements), the comparisons
// and transactions the programs rely on, locks, a server that stops and comes back, and
// the logins refused. Each case has a server of its own on 127.0.0.2 (its own port),
// so that stopping or reconfiguring it touches no other test.

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/DatabaseFiles.h"
#include "platform/dbserver/NetworkedInstance.h"
#include "platform/dbserver/ServerTexts.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platform::dbserver;
using Clock = std::chrono::steady_clock;

constexpr const char* kInstance = "KORVENT";

using testsupport::readFile;
using testsupport::ToolRun;

class PgEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        ::setenv("DBSERVER_SERVERS_FILE", (m_dir / "servers.ini").c_str(), 1);
        ::setenv("REGISTRY_FILE", (m_dir / "winreg.ini").c_str(), 1);
        ::setenv("DBSERVER_ROOT", (m_dir / "root").c_str(), 1);
        testsupport::PostgresServerOptions options;
        options.address = "127.0.0.2";
        options.durability = testsupport::PostgresServerOptions::Durability::NoFsync;
        std::string error;
        ASSERT_TRUE(m_server.start(options, error)) << error;
        m_serverName = m_server.address() + "\\" + kInstance;
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    const std::string& password() const { return m_server.saPassword(); }

    ToolRun runTool(const std::string& name, std::vector<std::string> arguments, const std::string& input)
    {
        return testsupport::runTool(testsupport::serverTool(name), std::move(arguments), input, m_dir);
    }

    // The instance set up by the tool, as a shop sets it up.
    void initialise()
    {
        ToolRun init = runTool("dbserver-init",
            {"--engine", "postgresql", "--host", m_server.address(), "--port", std::to_string(m_server.port()),
                kInstance},
            password() + "\n");
        ASSERT_EQ(init.status, 0) << init.err;
    }

    // A database attached from files made from `schema`.
    void attach(const std::string& name, const std::string& schema)
    {
        const std::string data = path(name + "_Data.MDF");
        const std::string log = path(name + "_Log.LDF");
        ASSERT_TRUE(DatabaseFiles::create(data, log, schema).ok());
        auto master = connect("Master");
        ASSERT_TRUE(master);
        master->setAutoCommit(true);
        Status status = master->execute("EXEC sp_attach_db ?, ?, ?", {name, data, log});
        ASSERT_TRUE(status.ok()) << status.errorText;
    }

    std::unique_ptr<Connection> connect(const std::string& database, Status* statusOut = nullptr,
        const std::string& login = "sa", const std::string* passwordGiven = nullptr)
    {
        Status status;
        auto connection
            = Connection::connect({m_serverName, login, passwordGiven ? *passwordGiven : password(), database}, status);
        if (statusOut)
            *statusOut = status;
        else
            EXPECT_TRUE(connection) << status.errorText;
        return connection;
    }

    static std::string scalar(Connection& connection, const std::string& sql, const Row& parameters = {})
    {
        Row row;
        Status status = connection.selectOne(sql, parameters, row);
        if (status.code == SqlCode::NotFound)
            return "<none>";
        if (!status.ok())
            return "<error: " + status.errorText + ">";
        return toText(row.at(0));
    }

    testsupport::TempFolder m_temp;
    fs::path m_dir;
    testsupport::PostgresServer m_server;
    std::string m_serverName;
};

constexpr const char* kShopSchema = "CREATE TABLE dish (barcode char(18) COLLATE CITRIM PRIMARY KEY, "
                                    "name char(30) COLLATE CITRIM, served char(1) COLLATE CITRIM, price NUMERIC);";

// Every process's command line, read while the tools run: the password is on none.
class CommandLineWatch {
public:
    explicit CommandLineWatch(std::string secret)
        : m_secret(std::move(secret))
        , m_thread([this] { watch(); })
    {
    }
    ~CommandLineWatch() { stop(); }
    // The command lines that held the secret, and how many were read in all.
    std::vector<std::string> stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_found;
    }
    int linesRead() const { return m_read; }

private:
    void watch()
    {
        while (!m_stop) {
            std::error_code error;
            for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
                std::string line = readFile((entry->path() / "cmdline").string());
                if (line.empty())
                    continue;
                ++m_read;
                for (char& c : line)
                    if (c == '\0')
                        c = ' ';
                if (line.find(m_secret) != std::string::npos && line.find("pg_engine_test") == std::string::npos)
                    m_found.push_back(line);
            }
        }
    }
    std::string m_secret;
    std::atomic<bool> m_stop{false};
    std::vector<std::string> m_found;
    std::atomic<int> m_read{0};
    std::thread m_thread;
};

TEST_F(PgEngineTest, TheToolsSetUpAttachTheShippedFilesAndRunStatements)
{
    CommandLineWatch watch(password());
    initialise();
    // Run again, it changes nothing that is there.
    initialise();
    // Its port is not 5432: the servers file names it.
    EXPECT_NE(readFile(path("servers.ini")).find("Port=" + std::to_string(m_server.port())), std::string::npos);
    ToolRun attach = runTool("dbserver-attach",
        {m_serverName, "Store1", FOH_BINARY_DIR "/dat/sydat_Data.MDF", FOH_BINARY_DIR "/dat/sydat_Log.LDF"},
        password() + "\n");
    ASSERT_EQ(attach.status, 0) << attach.err;
    ToolRun again = runTool("dbserver-attach",
        {m_serverName, "store1  ", FOH_BINARY_DIR "/dat/sydat_Data.MDF", FOH_BINARY_DIR "/dat/sydat_Log.LDF"},
        password() + "\n");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "dbserver-attach: " + texts::databaseExists("store1  ") + "\n");
    ToolRun list = runTool("dbserver-sql", {m_serverName, "Master"},
        password() + "\nSELECT name FROM sysdatabases WHERE name = 'STORE1' ORDER BY name;\n");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "Store1\n");
    ToolRun tables = runTool("dbserver-sql", {m_serverName, "Store1"},
        password() + "\nSELECT count(*) FROM information_schema.tables WHERE table_schema = 'public';\n");
    ASSERT_EQ(tables.status, 0) << tables.err;
    EXPECT_GT(std::stoi(tables.out), 3);
    // The cashier's rows written through the tool, read back by it with their padding gone.
    ToolRun write = runTool("dbserver-sql", {m_serverName, "Store1"},
        password()
            + "\nINSERT INTO cy_ctxf (cydh, mc) VALUES ('D0001', 'Table 1');\n"
              "INSERT INTO cy_ctxf (cydh, mc) VALUES ('D0002', 'Table 2');\n");
    ASSERT_EQ(write.status, 0) << write.err;
    ToolRun read = runTool("dbserver-sql", {m_serverName, "store1"},
        password() + "\nSELECT cydh, mc FROM cy_ctxf WHERE cydh IN ('d0001  ', 'D0002') ORDER BY cydh;\n");
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "D0001\tTable 1\nD0002\tTable 2\n");
    const std::vector<std::string> leaked = watch.stop();
    EXPECT_TRUE(leaked.empty()) << leaked.front();
    EXPECT_GT(watch.linesRead(), 0);
}

TEST_F(PgEngineTest, CitrimAndLikeCompareAsTheEmbeddedServerDoes)
{
    initialise();
    attach("shop", kShopSchema);
    auto shop = connect("shop");
    ASSERT_TRUE(shop);
    shop->setAutoCommit(true);
    ASSERT_TRUE(shop->execute("INSERT INTO dish (barcode, name, served, price) VALUES (?, ?, ?, ?)",
                        {std::string("AB1234"), std::string("Soup"), std::string("0"), 12.5})
                    .ok());
    ASSERT_TRUE(shop->execute("INSERT INTO dish (barcode, name, served, price) VALUES (?, ?, ?, ?)",
                        {std::string("cd77"), std::string("Tea"), std::string("0"), std::int64_t(3)})
                    .ok());
    struct Case {
        const char* sql;
        Row parameters;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT name FROM dish WHERE barcode = ?", {std::string("ab1234   ")}, "Soup"},
        {"SELECT name FROM dish WHERE barcode = ?", {std::string("AB1234")}, "Soup"},
        {"SELECT barcode FROM dish WHERE name = ?", {std::string("SOUP ")}, "AB1234"},
        {"SELECT name FROM dish WHERE barcode = ?", {std::string("AB123")}, "<none>"},
        {"SELECT name FROM dish WHERE name LIKE ?", {std::string("so%")}, "Soup"},
        {"SELECT name FROM dish WHERE barcode LIKE ?", {std::string("CD%")}, "Tea"},
        {"SELECT count(*) FROM dish WHERE name LIKE 'T_a'", {}, "1"},
        // Numbers as numbers: a whole one an integer, else a real.
        {"SELECT price FROM dish WHERE barcode = 'cd77'", {}, "3"},
        {"SELECT price FROM dish WHERE barcode = 'AB1234'", {}, "12.5"},
        // char(n) given back without its padding.
        {"SELECT name || '|' FROM dish WHERE barcode = 'cd77'", {}, "Tea|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(scalar(*shop, c.sql, c.parameters), c.expected);
    }
    Row row;
    ASSERT_TRUE(shop->selectOne("SELECT barcode, price FROM dish WHERE barcode = 'cd77'", {}, row).ok());
    EXPECT_EQ(row.at(0), Value(std::string("cd77")));
    EXPECT_EQ(row.at(1), Value(std::int64_t(3)));
}

TEST_F(PgEngineTest, TwoStationsServeOneLineOnceAndSeeEachOthersCommits)
{
    initialise();
    attach("shop", kShopSchema);
    auto cashier = connect("shop");
    auto pass = connect("shop");
    ASSERT_TRUE(cashier && pass);
    ASSERT_TRUE(cashier->execute("INSERT INTO dish (barcode, name, served) VALUES ('B1', 'Soup', '0')").ok());
    EXPECT_TRUE(cashier->inTransaction());
    EXPECT_EQ(scalar(*pass, "SELECT count(*) FROM dish"), "0"); // not yet committed
    ASSERT_TRUE(cashier->commit().ok());
    EXPECT_FALSE(cashier->inTransaction());
    EXPECT_EQ(scalar(*pass, "SELECT name FROM dish WHERE barcode = 'b1'"), "Soup");
    // The serving update's condition on the old flag: the second station changes nothing.
    const char* serve = "UPDATE dish SET served = '1' WHERE barcode = ? AND served = '0'";
    Status first = pass->execute(serve, {std::string("B1")});
    ASSERT_TRUE(first.ok()) << first.errorText;
    EXPECT_EQ(pass->rowsAffected(), 1);
    ASSERT_TRUE(pass->commit().ok());
    Status second = cashier->execute(serve, {std::string("b1 ")});
    EXPECT_EQ(second.code, SqlCode::NotFound) << second.errorText;
    EXPECT_EQ(cashier->rowsAffected(), 0);
    ASSERT_TRUE(cashier->rollback().ok());
    EXPECT_EQ(scalar(*cashier, "SELECT served FROM dish WHERE barcode = 'B1'"), "1");
    // A select that gives no row: NotFound, as the embedded server gives it.
    ResultSet rows;
    EXPECT_EQ(cashier->execute("SELECT * FROM dish WHERE barcode = 'none'", {}, &rows).code, SqlCode::NotFound);
}

TEST_F(PgEngineTest, ALockHeldLongerThanFiveSecondsFailsAsLockedAndAFailureRollsBack)
{
    initialise();
    attach("shop", kShopSchema);
    auto holder = connect("shop");
    auto waiter = connect("shop");
    ASSERT_TRUE(holder && waiter);
    holder->setAutoCommit(true);
    ASSERT_TRUE(holder->execute("INSERT INTO dish (barcode, served) VALUES ('B1', '0')").ok());
    holder->setAutoCommit(false);
    ASSERT_TRUE(holder->execute("UPDATE dish SET served = '1' WHERE barcode = 'B1'").ok());
    const auto start = Clock::now();
    Status locked = waiter->execute("UPDATE dish SET served = '2' WHERE barcode = 'B1'");
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(locked.kind, ErrorKind::Locked) << locked.errorText;
    EXPECT_EQ(locked.errorText, texts::locked("shop"));
    EXPECT_GE(waited, 4900);
    EXPECT_LT(waited, 9000);
    EXPECT_FALSE(waiter->inTransaction());
    ASSERT_TRUE(holder->rollback().ok());
    // After the lock is gone the same statement succeeds.
    EXPECT_TRUE(waiter->execute("UPDATE dish SET served = '2' WHERE barcode = 'B1'").ok());
    ASSERT_TRUE(waiter->commit().ok());
    // A failure inside a transaction rolls back what the transaction wrote before it.
    ASSERT_TRUE(waiter->execute("INSERT INTO dish (barcode, served) VALUES ('B2', '0')").ok());
    Status duplicate = waiter->execute("INSERT INTO dish (barcode, served) VALUES ('b1', '0')");
    EXPECT_EQ(duplicate.code, SqlCode::Error);
    EXPECT_FALSE(waiter->inTransaction());
    EXPECT_EQ(scalar(*holder, "SELECT count(*) FROM dish"), "1");
    EXPECT_TRUE(waiter->execute("INSERT INTO dish (barcode, served) VALUES ('B3', '0')").ok());
    ASSERT_TRUE(waiter->commit().ok());
    EXPECT_EQ(scalar(*holder, "SELECT count(*) FROM dish"), "2");
}

TEST_F(PgEngineTest, AStoppedServerIsUnreachableAndTheSameConnectionGoesOnWhenItIsBack)
{
    initialise();
    attach("shop", kShopSchema);
    auto pass = connect("shop");
    ASSERT_TRUE(pass);
    pass->setAutoCommit(true);
    ASSERT_TRUE(pass->execute("INSERT INTO dish (barcode, served) VALUES ('B1', '0')").ok());
    std::string error;
    ASSERT_TRUE(m_server.stop(error)) << error;
    Status read = pass->execute("SELECT served FROM dish WHERE barcode = 'B1'");
    EXPECT_EQ(read.kind, ErrorKind::Unreachable) << read.errorText;
    Status write = pass->execute("UPDATE dish SET served = '1' WHERE barcode = 'B1'");
    EXPECT_EQ(write.kind, ErrorKind::Unreachable) << write.errorText;
    EXPECT_EQ(write.errorText, texts::unreachable(m_serverName));
    Status connecting;
    EXPECT_FALSE(connect("shop", &connecting));
    EXPECT_EQ(connecting.kind, ErrorKind::Unreachable);
    EXPECT_EQ(connecting.errorText, texts::unreachable(m_serverName));
    ASSERT_TRUE(m_server.startAgain(error)) << error;
    // No new Connection: the first statement after the server is back connects again.
    Status served = pass->execute("UPDATE dish SET served = '1' WHERE barcode = 'B1'");
    EXPECT_TRUE(served.ok()) << served.errorText;
    EXPECT_EQ(scalar(*pass, "SELECT served FROM dish WHERE barcode = 'B1'"), "1");
}

TEST_F(PgEngineTest, AServerRestartedBetweenStatementsCostsNoStatement)
{
    initialise();
    attach("shop", kShopSchema);
    auto pass = connect("shop");
    ASSERT_TRUE(pass);
    pass->setAutoCommit(true);
    ASSERT_TRUE(pass->execute("INSERT INTO dish (barcode, served) VALUES ('B1', '0')").ok());
    std::string error;
    ASSERT_TRUE(m_server.stop(error)) << error;
    ASSERT_TRUE(m_server.startAgain(error)) << error;
    // The connection closed by the server is found before the write is sent.
    Status served = pass->execute("UPDATE dish SET served = '1' WHERE barcode = 'B1'");
    EXPECT_TRUE(served.ok()) << served.errorText;
    EXPECT_EQ(scalar(*pass, "SELECT served FROM dish WHERE barcode = 'B1'"), "1");
}

TEST_F(PgEngineTest, AConnectionKilledInsideATransactionLosesItAndSaysSoUntilRolledBack)
{
    initialise();
    attach("shop", kShopSchema);
    auto pass = connect("shop");
    ASSERT_TRUE(pass);
    ASSERT_TRUE(pass->execute("INSERT INTO dish (barcode, served) VALUES ('B1', '0')").ok());
    std::string error;
    ASSERT_TRUE(m_server.kill(error)) << error;
    ASSERT_TRUE(m_server.startAgain(error)) << error;
    Status lost = pass->execute("INSERT INTO dish (barcode, served) VALUES ('B2', '0')");
    EXPECT_EQ(lost.kind, ErrorKind::Unreachable) << lost.errorText;
    EXPECT_EQ(lost.errorText, texts::connectionLost(m_serverName));
    // The transaction is gone: no later statement may commit half of it.
    EXPECT_TRUE(pass->inTransaction());
    EXPECT_EQ(pass->execute("INSERT INTO dish (barcode, served) VALUES ('B3', '0')").kind, ErrorKind::Unreachable);
    ASSERT_TRUE(pass->rollback().ok());
    EXPECT_TRUE(pass->execute("INSERT INTO dish (barcode, served) VALUES ('B4', '0')").ok());
    ASSERT_TRUE(pass->commit().ok());
    EXPECT_EQ(scalar(*pass, "SELECT count(*) FROM dish"), "1");
    EXPECT_EQ(scalar(*pass, "SELECT barcode FROM dish"), "B4");
}

TEST_F(PgEngineTest, AWrongPasswordARefusedHostAndAMissingDatabaseGiveTheServersTexts)
{
    initialise();
    Status status;
    const std::string wrong = "not-the-password";
    EXPECT_FALSE(connect("Master", &status, "sa", &wrong));
    EXPECT_EQ(status.errorText, texts::loginFailed("sa"));
    EXPECT_FALSE(connect("Master", &status, "nobody"));
    EXPECT_EQ(status.errorText, texts::loginFailed("nobody"));
    EXPECT_FALSE(connect("NoSuchDb", &status));
    EXPECT_EQ(status.errorText, texts::databaseMissing("NoSuchDb"));
    Status other;
    EXPECT_FALSE(Connection::connect({m_server.address() + "\\OTHER", "sa", password(), "Master"}, other));
    EXPECT_EQ(other.errorText, texts::unreachable(m_server.address() + "\\OTHER"));
    std::string error;
    ASSERT_TRUE(m_server.setHbaLines({"host all all 127.0.0.2/32 reject"}, error)) << error;
    EXPECT_FALSE(connect("Master", &status));
    EXPECT_EQ(status.errorText, texts::loginFailed("sa"));
    EXPECT_EQ(status.errorText.find(password()), std::string::npos);
}

TEST_F(PgEngineTest, TheCatalogueIsChangedByTheAdministrativeStatementsOnly)
{
    initialise();
    attach("shop", kShopSchema);
    auto master = connect("Master");
    ASSERT_TRUE(master);
    master->setAutoCommit(true);
    EXPECT_EQ(master->execute("DELETE FROM sysdatabases").code, SqlCode::Error);
    EXPECT_EQ(scalar(*master, "SELECT count(*) FROM sysdatabases WHERE name = 'SHOP'"), "1");
}

TEST_F(PgEngineTest, ABlobParameterKeepsEveryByteItsNulBytesIncluded)
{
    initialise();
    attach("shop", "CREATE TABLE picture (k INTEGER PRIMARY KEY, data BLOB);");
    auto shop = connect("shop");
    ASSERT_TRUE(shop);
    shop->setAutoCommit(true);
    const std::string cases[] = {
        std::string("ab\0cd\0", 6), std::string("\xff\xfe\x00\x01", 4),
        std::string("\\x41\xff", 5), // not UTF-8, and what text input would read as hexadecimal
    };
    std::int64_t key = 0;
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(key);
        Status status = shop->execute("INSERT INTO picture (k, data) VALUES (?, ?)", {++key, bytes});
        ASSERT_TRUE(status.ok()) << status.errorText;
        Row row;
        ASSERT_TRUE(shop->selectOne("SELECT data, length(data) FROM picture WHERE k = ?", {key}, row).ok());
        EXPECT_EQ(row.at(0), Value(bytes));
        EXPECT_EQ(row.at(1), Value(static_cast<std::int64_t>(bytes.size())));
    }
}

TEST_F(PgEngineTest, TheServersFileTlsEntryDecidesWhetherTheSessionIsEncrypted)
{
    // The fixture's server offers no TLS; a second one, on an address of its own, does.
    testsupport::PostgresServer tlsServer;
    testsupport::PostgresServerOptions options;
    options.address = "127.0.0.3";
    options.durability = testsupport::PostgresServerOptions::Durability::NoFsync;
    options.tls = testsupport::PostgresServerOptions::Tls::On;
    std::string error;
    ASSERT_TRUE(tlsServer.start(options, error)) << error;
    for (const testsupport::PostgresServer* server : {&m_server, &tlsServer}) {
        Status status = initialiseNetworked(server->address(), server->port(), kInstance, "sa", server->saPassword());
        ASSERT_TRUE(status.ok()) << server->address() << ": " << status.errorText;
    }
    struct Case {
        bool serverTls;
        const char* entry; // empty: the entry has a port and no TLS line
        bool connects;
        std::int64_t encrypted;
    };
    const Case cases[] = {
        {false, "", true, 0},
        {false, "prefer", true, 0},
        {false, "require", false, 0},
        {false, "disable", true, 0},
        {false, "on", false, 0}, // any other value counts as require
        {true, "", true, 1},
        {true, "prefer", true, 1},
        {true, "require", true, 1},
        {true, "disable", true, 0},
        {true, "on", true, 1},
    };
    const std::string serversFile = path("servers.ini");
    for (const Case& c : cases) {
        const testsupport::PostgresServer& server = c.serverTls ? tlsServer : m_server;
        const std::string serverName = server.address() + "\\" + kInstance;
        SCOPED_TRACE(std::string(c.serverTls ? "TLS server" : "plain server") + ", TLS=" + c.entry);
        fs::remove(serversFile);
        ASSERT_TRUE(server.writeServersFileEntry(serversFile, kInstance, error, c.entry)) << error;
        Status status;
        auto master = Connection::connect({serverName, "sa", server.saPassword(), "Master"}, status);
        if (!c.connects) {
            EXPECT_FALSE(master);
            EXPECT_EQ(status.kind, ErrorKind::Unreachable);
            EXPECT_EQ(status.errorText, texts::unreachable(serverName));
            continue;
        }
        ASSERT_TRUE(master) << status.errorText;
        // pg_backend_pid() is not among the functions a statement may name: the session
        // is the one of sa running a statement (the others of the test have ended).
        const std::string own = " FROM pg_stat_ssl s JOIN pg_stat_activity a ON a.pid = s.pid"
                                " WHERE a.usename = 'sa' AND a.state = 'active'";
        EXPECT_EQ(scalar(*master, "SELECT count(*)" + own), "1");
        Row row;
        status = master->selectOne("SELECT s.ssl" + own, {}, row);
        ASSERT_TRUE(status.ok()) << status.errorText;
        // The engine gives a boolean as the integer 1 or 0.
        EXPECT_EQ(row.at(0), Value(c.encrypted));
    }
}

} // namespace
