// Detach, backup and restore on an instance of a PostgreSQL server, through the
// statements ormsby sends on a connection to Master, against real servers the tests
// start: the files a detach writes and the backups open on the embedded server and
// back, another process in the way is refused, a backup beside a writer that never
// pauses, the server killed in the middle of each action, and the change triggers that
// the attach, the restore and dbserver-init make (heard by a login that may only read and
// write the tables). Each case has a server of its own on 127.0.0.2 (its own port), so
// that killing it touches no other test.

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/DatabaseFiles.h"
#include "platform/dbserver/Instance.h"
#include "platform/dbserver/NetworkedInstance.h"
#include "platform/dbserver/ServerTexts.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolRun.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace platform::dbserver;
using Clock = std::chrono::steady_clock;

constexpr const char* kInstance = "KORVENT";
constexpr const char* kEmbeddedPassword = "embedded-sa-password";
// The tables of a shop database that get the change trigger, as triggeredTables() lists them.
constexpr const char* kShopTables = "cy_bfmc,cy_cpxf,cy_cpzl,cy_ctxf";

class PgAdminTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        ::setenv("DBSERVER_SERVERS_FILE", (m_dir / "servers.ini").c_str(), 1);
        ::setenv("REGISTRY_FILE", (m_dir / "winreg.ini").c_str(), 1);
        ::setenv("DBSERVER_ROOT", (m_dir / "root").c_str(), 1);
        fs::create_directories(m_dir / "root");
        fs::create_directories(m_dir / "bak");
        testsupport::PostgresServerOptions options;
        options.durability = testsupport::PostgresServerOptions::Durability::NoFsync;
        std::string error;
        ASSERT_TRUE(m_server.start(options, error)) << error;
        m_serverName = m_server.address() + "\\" + kInstance;
        Status status = initialiseNetworked(m_server.address(), m_server.port(), kInstance, "sa", password());
        ASSERT_TRUE(status.ok()) << status.errorText;
        ASSERT_TRUE(Instance::initialise((m_dir / "root").string(), kInstance, kEmbeddedPassword).ok());
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    const std::string& password() const { return m_server.saPassword(); }

    std::unique_ptr<Connection> connect(const std::string& database, Status* statusOut = nullptr)
    {
        Status status;
        auto connection = Connection::connect({m_serverName, "sa", password(), database}, status);
        if (statusOut)
            *statusOut = status;
        else
            EXPECT_TRUE(connection) << status.errorText;
        return connection;
    }
    std::unique_ptr<Connection> connectEmbedded(const std::string& database)
    {
        Status status;
        auto connection
            = Connection::connect({Instance::serverName(kInstance), "sa", kEmbeddedPassword, database}, status);
        EXPECT_TRUE(connection) << status.errorText;
        return connection;
    }

    // One administrative statement on a connection to Master of `connection`'s server.
    static Status administer(Connection& master, const std::string& sql, const Row& parameters)
    {
        master.setAutoCommit(true);
        return master.execute(sql, parameters);
    }
    Status attach(Connection& master, const std::string& name, const std::string& stem)
    {
        return administer(
            master, "EXEC sp_attach_db ?, ?, ?", {name, path(stem + "_Data.MDF"), path(stem + "_Log.LDF")});
    }
    static Status detach(Connection& master, const std::string& name)
    {
        return administer(master, "EXEC sp_detach_db ?", {name});
    }
    static Status backup(Connection& master, const std::string& name, const std::string& file)
    {
        return administer(master, "BACKUP DATABASE ? TO DISK = ?", {name, file});
    }
    static Status restore(Connection& master, const std::string& name, const std::string& file)
    {
        return administer(master, "RESTORE DATABASE ? FROM DISK = ? WITH RECOVERY", {name, file});
    }

    // A copy of the shipped files as <stem>_Data.MDF and <stem>_Log.LDF in the test folder.
    void copyShippedFiles(const std::string& stem)
    {
        fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Data.MDF", path(stem + "_Data.MDF"));
        fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Log.LDF", path(stem + "_Log.LDF"));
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
    // The rows of a query, one line each, cells separated by '|'.
    static std::string rows(Connection& connection, const std::string& sql)
    {
        ResultSet result;
        Status status = connection.execute(sql, {}, &result);
        if (!status.ok() && status.code != SqlCode::NotFound)
            return "<error: " + status.errorText + ">";
        std::string text;
        for (const Row& row : result.rows()) {
            for (size_t c = 0; c < row.size(); ++c)
                text += (c ? "|" : "") + toText(row[c]);
            text += "\n";
        }
        return text;
    }

    std::string superuser(const std::string& sql)
    {
        std::string output;
        std::string error;
        EXPECT_TRUE(m_server.runAsSuperuser(sql, output, error)) << error;
        // Without what psql says of a \c.
        const std::string connected = "You are now connected";
        for (size_t at; (at = output.find(connected)) != std::string::npos;)
            output.erase(
                at, output.find('\n', at) == std::string::npos ? std::string::npos : output.find('\n', at) - at + 1);
        while (!output.empty() && output.back() == '\n')
            output.pop_back();
        return output;
    }
    // The PostgreSQL databases of the instance, and those its catalogue names.
    std::string instanceDatabases()
    {
        return superuser("SELECT string_agg(datname, ',' ORDER BY datname) FROM pg_database WHERE datname LIKE "
                         "'korvent\\_%';");
    }
    std::string catalogueDatabases()
    {
        return superuser("\\c korvent_master\nSELECT string_agg(pgdatabase, ',' ORDER BY pgdatabase) FROM "
                         "sysdatabases;");
    }
    std::string databaseOf(const std::string& name)
    {
        return superuser("\\c korvent_master\nSELECT pgdatabase FROM sysdatabases WHERE name = '" + name + "';");
    }
    // Files in a folder whose name says they are a writer's temporary.
    static std::vector<std::string> temporaries(const fs::path& folder)
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                found.push_back(entry.path().filename().string());
        }
        return found;
    }

    // In the PostgreSQL database that holds `name`, as the superuser.
    std::string inDatabase(const std::string& name, const std::string& sql)
    {
        return superuser("\\c " + databaseOf(name) + "\n" + sql);
    }
    // The tables of the database `name` that have the change trigger, and how many change
    // functions it has.
    std::string triggeredTables(const std::string& name)
    {
        return inDatabase(name,
            "SELECT coalesce(string_agg(c.relname, ',' ORDER BY c.relname), '') FROM pg_trigger t JOIN pg_class c ON "
            "c.oid = t.tgrelid WHERE t.tgname = 'dbserver_changed';");
    }
    std::string changeFunctions(const std::string& name)
    {
        return inDatabase(name, "SELECT count(*) FROM pg_proc WHERE proname = 'dbserver_changed';");
    }
    // What identifies the change objects of the database: one made again has a new oid.
    std::string changeObjectIds(const std::string& name)
    {
        return inDatabase(name,
            "SELECT string_agg(oid::text, ',' ORDER BY oid) FROM (SELECT oid FROM pg_trigger WHERE tgname = "
            "'dbserver_changed' UNION ALL SELECT oid FROM pg_proc WHERE proname = 'dbserver_changed') o;");
    }
    // What an attach made before it made the triggers: the database without them.
    void dropChangeTriggers(const std::string& name)
    {
        inDatabase(name, "DROP FUNCTION dbserver_changed() CASCADE;");
        ASSERT_EQ(triggeredTables(name), "");
    }
    // The login `role` (a cook's pass) that may read and write the tables of `name` and no more.
    void makeReadWriteLogin(const std::string& role, const std::string& name)
    {
        superuser("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" + role + "') THEN CREATE ROLE "
            + role + " LOGIN PASSWORD '" + role + "-pw'; END IF; END $$;");
        inDatabase(name, "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role + ";");
    }

    // A commit on the order table by a connection of sa reaches the LISTEN of `role`, a
    // login that may not make a trigger; the statement before its commit does not.
    void expectCommitHeard(const std::string& name, const std::string& role, const std::string& order);

    // dbserver-init --engine postgresql on this test's server, as a site runs it: the
    // password on its standard input.
    testsupport::ToolRun runInit()
    {
        return testsupport::runTool(testsupport::serverTool("dbserver-init"),
            {"--engine", "postgresql", "--host", m_server.address(), "--port", std::to_string(m_server.port()),
                kInstance},
            password() + "\n", m_dir);
    }

    testsupport::TempFolder m_temp;
    fs::path m_dir;
    testsupport::PostgresServer m_server;
    std::string m_serverName;
};

// A session of a login of its own to one PostgreSQL database that LISTENs on the change
// channel, as a pass's watch does.
class Listener {
public:
    Listener(const testsupport::PostgresServer& server, const std::string& pgDatabase, const std::string& role)
    {
        const std::string conninfo = "host=" + server.address() + " port=" + std::to_string(server.port())
            + " dbname=" + pgDatabase + " user=" + role + " password=" + role + "-pw connect_timeout=10";
        m_conn = PQconnectdb(conninfo.c_str());
    }
    ~Listener() { PQfinish(m_conn); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string error() const { return PQerrorMessage(m_conn); }
    bool listen() { return failureOf("LISTEN dbserver_changed").empty(); }
    // The SQLSTATE of the statement run as the login, empty when it succeeded.
    std::string failureOf(const std::string& sql)
    {
        PGresult* result = PQexec(m_conn, sql.c_str());
        std::string state;
        if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK) {
            const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            state = code ? code : "no SQLSTATE";
        }
        PQclear(result);
        return state;
    }
    // Whether a notification on the change channel arrives within `ms`.
    bool heard(int ms)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (!PQconsumeInput(m_conn))
                return false;
            bool found = false;
            while (PGnotify* notify = PQnotifies(m_conn)) {
                found = found || std::string(notify->relname) == "dbserver_changed";
                PQfreemem(notify);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (found || left <= 0)
                return found;
            pollfd socket{PQsocket(m_conn), POLLIN, 0};
            ::poll(&socket, 1, static_cast<int>(left));
        }
    }

private:
    PGconn* m_conn = nullptr;
};

// A child process with a connection of its own to the database, reading from it
// until it is told to end (its pipe closed).
class OtherProcess {
public:
    OtherProcess(const ConnectOptions& options)
    {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            Status status;
            auto connection = Connection::connect(options, status);
            Row row;
            const bool reading = connection && connection->selectOne("SELECT count(*) FROM cy_ctxf", {}, row).ok();
            const char answer = reading ? 'r' : 'x';
            (void)!::write(ready[1], &answer, 1);
            char ignored;
            while (::read(stop[0], &ignored, 1) > 0) { }
            ::_exit(reading ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        m_stop = stop[1];
        char answer = 0;
        m_reading = ::read(ready[0], &answer, 1) == 1 && answer == 'r';
        ::close(ready[0]);
    }
    ~OtherProcess() { end(); }
    bool reading() const { return m_reading; }
    void end()
    {
        if (m_stop >= 0)
            ::close(m_stop);
        m_stop = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_stop = -1;
    bool m_reading = false;
};

TEST_F(PgAdminTest, AttachBackupRestoreAndDetachTheShippedFilesThroughTheStatements)
{
    copyShippedFiles("store");
    auto master = connect("Master");
    ASSERT_TRUE(master);
    Status status = attach(*master, "Store1", "store");
    ASSERT_TRUE(status.ok()) << status.errorText;
    auto store = connect("Store1");
    ASSERT_TRUE(store);
    store->setAutoCommit(true);
    ASSERT_TRUE(store->execute("INSERT INTO cy_ctxf (cydh, mc) VALUES ('D0001', 'Table 1')").ok());
    const std::string bak = path("bak/Store120240101120000.bak");
    status = backup(*master, "Store1", bak);
    ASSERT_TRUE(status.ok()) << status.errorText;
    EXPECT_TRUE(temporaries(m_dir / "bak").empty());
    ASSERT_TRUE(store->execute("INSERT INTO cy_ctxf (cydh, mc) VALUES ('D0002', 'Marker')").ok());
    // A restore and a detach while this process has the database open are refused as "in use".
    EXPECT_EQ(restore(*master, "Store1", bak).errorText, texts::inUse("Store1", "restore"));
    store.reset();
    const std::string before = databaseOf("Store1");
    status = restore(*master, "store1 ", bak);
    ASSERT_TRUE(status.ok()) << status.errorText;
    EXPECT_NE(databaseOf("Store1"), before);
    store = connect("Store1");
    ASSERT_TRUE(store);
    EXPECT_EQ(rows(*store, "SELECT cydh, mc FROM cy_ctxf ORDER BY cydh"), "D0001|Table 1\n");
    store->setAutoCommit(true);
    ASSERT_TRUE(store->execute("INSERT INTO cy_ctxf (cydh, mc) VALUES ('D0003', 'After')").ok());
    // The old database is gone; the catalogue names what the server holds.
    EXPECT_EQ(instanceDatabases(), catalogueDatabases());
    store.reset();
    status = detach(*master, "Store1");
    ASSERT_TRUE(status.ok()) << status.errorText;
    EXPECT_EQ(scalar(*master, "SELECT count(*) FROM sysdatabases WHERE name = 'Store1'"), "0");
    EXPECT_EQ(instanceDatabases(), "korvent_master");
    EXPECT_TRUE(temporaries(m_dir).empty());
    // The files open on the embedded server with the rows.
    auto embedded = connectEmbedded("Master");
    ASSERT_TRUE(embedded);
    status = attach(*embedded, "Store1", "store");
    ASSERT_TRUE(status.ok()) << status.errorText;
    auto local = connectEmbedded("Store1");
    ASSERT_TRUE(local);
    EXPECT_EQ(rows(*local, "SELECT cydh, mc FROM cy_ctxf ORDER BY cydh"), "D0001|Table 1\nD0003|After\n");
    // The master and a database that is not attached are refused as on the embedded server.
    EXPECT_EQ(detach(*master, "Master").errorText, "The master database cannot be detached.");
    EXPECT_EQ(restore(*master, "Master", bak).errorText, "The master database cannot be restored.");
    EXPECT_EQ(detach(*master, "Store1").errorText, "Database 'Store1' does not exist.");
}

// What a program makes in the database after the attach (a table and an index, with
// AutoCommit on and in a transaction of its own) is in the backup, in what a restore
// brings back and in the files of the detach; what it dropped or rolled back is not.
TEST_F(PgAdminTest, TablesAndIndexesMadeAfterTheAttachAreBackedUpRestoredAndDetached)
{
    copyShippedFiles("store");
    auto master = connect("Master");
    ASSERT_TRUE(master);
    Status status = attach(*master, "Store1", "store");
    ASSERT_TRUE(status.ok()) << status.errorText;
    auto store = connect("Store1");
    ASSERT_TRUE(store);
    store->setAutoCommit(true);
    for (const char* sql : {"CREATE TABLE later (k INTEGER PRIMARY KEY, v TEXT)", "CREATE INDEX later_v ON later (v)",
             "CREATE TABLE dropped (k INTEGER)", "DROP TABLE dropped", "INSERT INTO later (k, v) VALUES (1, 'one')"}) {
        status = store->execute(sql);
        ASSERT_TRUE(status.ok()) << sql << ": " << status.errorText;
    }
    store->setAutoCommit(false);
    for (const char* sql : {"CREATE TABLE IF NOT EXISTS kept (k INTEGER)", "INSERT INTO kept (k) VALUES (7)"})
        ASSERT_TRUE(store->execute(sql).ok()) << sql;
    ASSERT_TRUE(store->commit().ok());
    ASSERT_TRUE(store->execute("CREATE TABLE undone (k INTEGER)").ok());
    ASSERT_TRUE(store->rollback().ok());
    // Made again as it is: the record of the first stays.
    ASSERT_TRUE(store->execute("CREATE TABLE IF NOT EXISTS later (k INTEGER)").ok());
    ASSERT_TRUE(store->commit().ok());

    const std::string bak = path("bak/Store120240101120000.bak");
    status = backup(*master, "Store1", bak);
    ASSERT_TRUE(status.ok()) << status.errorText;
    store->setAutoCommit(true);
    ASSERT_TRUE(store->execute("INSERT INTO later (k, v) VALUES (2, 'after the backup')").ok());
    store.reset();
    status = restore(*master, "Store1", bak);
    ASSERT_TRUE(status.ok()) << status.errorText;
    store = connect("Store1");
    ASSERT_TRUE(store);
    EXPECT_EQ(rows(*store, "SELECT k, v FROM later ORDER BY k"), "1|one\n");
    EXPECT_EQ(rows(*store, "SELECT k FROM kept"), "7\n");
    // Made after the restore, on the restored database.
    store->setAutoCommit(true);
    ASSERT_TRUE(store->execute("CREATE TABLE newest (k INTEGER)").ok());
    ASSERT_TRUE(store->execute("INSERT INTO newest (k) VALUES (3)").ok());
    store.reset();
    status = detach(*master, "Store1");
    ASSERT_TRUE(status.ok()) << status.errorText;

    auto embedded = connectEmbedded("Master");
    ASSERT_TRUE(embedded);
    status = attach(*embedded, "Store1", "store");
    ASSERT_TRUE(status.ok()) << status.errorText;
    auto local = connectEmbedded("Store1");
    ASSERT_TRUE(local);
    EXPECT_EQ(rows(*local,
                  "SELECT type, name FROM sqlite_master WHERE name IN ('later', 'later_v', 'kept', 'newest', "
                  "'dropped', 'undone') ORDER BY name"),
        "table|kept\ntable|later\nindex|later_v\ntable|newest\n");
    EXPECT_EQ(rows(*local, "SELECT k, v FROM later ORDER BY k"), "1|one\n");
    EXPECT_EQ(rows(*local, "SELECT k FROM kept"), "7\n");
    EXPECT_EQ(rows(*local, "SELECT k FROM newest"), "3\n");
}

// A change of the schema after the attach (a column added, renamed or dropped, a table
// renamed or dropped, the attach's own tables included) is what a backup holds, what a
// restore on either engine brings back and what the detached files open with on the
// embedded server.
TEST_F(PgAdminTest, SchemaChangesMadeAfterTheAttachAreInTheBackupOnBothEnginesAndInTheDetachedFiles)
{
    struct Case {
        const char* name;
        std::vector<const char*> changes; // run on the networked database after the attach
        const char* query; // holds `expected` on the restored and the detached database
        const char* expected;
        const char* gone; // a table that is no more, or ""
    };
    const Case cases[] = {
        {"a column added and filled",
            {"ALTER TABLE stock ADD COLUMN price INTEGER", "UPDATE stock SET price = 40 + k",
                "INSERT INTO stock (k, v, price) VALUES (3, 'three', 43)"},
            "SELECT k, v, price FROM stock ORDER BY k", "1|one|41\n2|two|42\n3|three|43\n", ""},
        {"a column added with a default",
            {"ALTER TABLE stock ADD COLUMN note TEXT DEFAULT 'none'", "UPDATE stock SET note = 'first' WHERE k = 1"},
            "SELECT k, note FROM stock ORDER BY k", "1|first\n2|none\n", ""},
        {"an attach-time table dropped", {"DROP TABLE spare"}, "SELECT k, v FROM stock ORDER BY k", "1|one\n2|two\n",
            "spare"},
        {"an attach-time table renamed", {"ALTER TABLE spare RENAME TO moved", "INSERT INTO moved (k) VALUES (8)"},
            "SELECT k FROM moved ORDER BY k", "7\n8\n", "spare"},
        {"a column renamed", {"ALTER TABLE stock RENAME COLUMN v TO label"}, "SELECT k, label FROM stock ORDER BY k",
            "1|one\n2|two\n", ""},
        {"a column dropped", {"ALTER TABLE stock DROP COLUMN v", "INSERT INTO stock (k) VALUES (3)"},
            "SELECT * FROM stock ORDER BY k", "1\n2\n3\n", ""},
        {"a table made, altered, dropped and made again",
            {"CREATE TABLE later (k INTEGER)", "ALTER TABLE later ADD COLUMN w TEXT",
                "INSERT INTO later (k, w) VALUES (1, 'old')", "DROP TABLE later",
                "CREATE TABLE later (k INTEGER, z TEXT)", "ALTER TABLE later RENAME TO newer",
                "INSERT INTO newer (k, z) VALUES (2, 'new')"},
            "SELECT k, z FROM newer", "2|new\n", "later"},
    };
    ASSERT_TRUE(DatabaseFiles::create(path("base_Data.MDF"), path("base_Log.LDF"),
        "CREATE TABLE stock (k INTEGER PRIMARY KEY, v TEXT);"
        "CREATE TABLE spare (k INTEGER);"
        "INSERT INTO stock (k, v) VALUES (1, 'one'), (2, 'two');"
        "INSERT INTO spare (k) VALUES (7);")
                    .ok());
    auto master = connect("Master");
    auto embedded = connectEmbedded("Master");
    ASSERT_TRUE(master && embedded);
    // Each case on a database of its own: a step that fails ends its case only.
    auto run = [&](const Case& c, const std::string& name) {
        for (const std::string& stem : {name + "net", name + "local"}) {
            fs::copy_file(path("base_Data.MDF"), path(stem + "_Data.MDF"));
            fs::copy_file(path("base_Log.LDF"), path(stem + "_Log.LDF"));
        }
        ASSERT_TRUE(attach(*master, name, name + "net").ok());
        ASSERT_TRUE(attach(*embedded, name, name + "local").ok());
        auto net = connect(name);
        ASSERT_TRUE(net);
        net->setAutoCommit(true);
        for (const char* sql : c.changes) {
            Status status = net->execute(sql);
            ASSERT_TRUE(status.ok()) << sql << ": " << status.errorText;
        }
        net.reset();
        // What each engine's database holds: the query's rows, and no table that is gone.
        auto holds = [&](Connection& connection, const char* where) {
            EXPECT_EQ(rows(connection, c.query), c.expected) << where;
            if (*c.gone) {
                EXPECT_FALSE(connection.execute(std::string("SELECT * FROM ") + c.gone).ok()) << where;
            }
        };
        const std::string bak = path("bak/" + name + ".bak");
        Status status = backup(*master, name, bak);
        ASSERT_TRUE(status.ok()) << status.errorText;
        status = restore(*master, name, bak);
        ASSERT_TRUE(status.ok()) << status.errorText;
        net = connect(name);
        ASSERT_TRUE(net);
        holds(*net, "restored on the networked server");
        net.reset();
        status = restore(*embedded, name, bak);
        ASSERT_TRUE(status.ok()) << status.errorText;
        auto local = connectEmbedded(name);
        ASSERT_TRUE(local);
        holds(*local, "restored on the embedded server");
        local.reset();
        // The detached files, on the embedded server in place of its own.
        status = detach(*master, name);
        ASSERT_TRUE(status.ok()) << status.errorText;
        ASSERT_TRUE(detach(*embedded, name).ok());
        status = attach(*embedded, name, name + "net");
        ASSERT_TRUE(status.ok()) << status.errorText;
        local = connectEmbedded(name);
        ASSERT_TRUE(local);
        holds(*local, "detached and attached on the embedded server");
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c, "Case" + std::to_string(++n));
    }
}

// A data file whose tables and columns are spelt with capital letters (unquoted and
// quoted, as programs of the embedded engine make them): a program's statements name
// them in lower case on the networked server, the numbering of an INTEGER PRIMARY KEY
// goes on after the rows loaded, the change trigger is on the table, a backup restores on
// both engines with the rows, and the detached files keep the names as they were spelt.
TEST_F(PgAdminTest, TablesAndColumnsSpeltWithCapitalsAreAttachedBackedUpRestoredAndDetachedAsSpelt)
{
    ASSERT_TRUE(DatabaseFiles::create(path("base_Data.MDF"), path("base_Log.LDF"),
        "CREATE TABLE CY_CPXF (CPBH TEXT PRIMARY KEY, CpMc TEXT COLLATE CITRIM, Price INTEGER);"
        "CREATE INDEX CY_CPXF_Mc ON CY_CPXF (CpMc);"
        "CREATE TABLE \"Orders\" (OrderNo INTEGER PRIMARY KEY, \"Note\" TEXT);"
        "INSERT INTO CY_CPXF (CPBH, CpMc, Price) VALUES ('P1', 'Noodles', 12), ('P2', 'Rice', 3);"
        "INSERT INTO Orders (Note) VALUES ('first'), ('second');")
                    .ok());
    for (const std::string stem : {"capsnet", "capslocal"}) {
        fs::copy_file(path("base_Data.MDF"), path(stem + "_Data.MDF"));
        fs::copy_file(path("base_Log.LDF"), path(stem + "_Log.LDF"));
    }
    auto master = connect("Master");
    auto embedded = connectEmbedded("Master");
    ASSERT_TRUE(master && embedded);
    Status status = attach(*master, "Caps", "capsnet");
    ASSERT_TRUE(status.ok()) << status.errorText;
    ASSERT_TRUE(attach(*embedded, "Caps", "capslocal").ok());
    EXPECT_EQ(triggeredTables("Caps"), "cy_cpxf");
    auto net = connect("Caps");
    ASSERT_TRUE(net);
    EXPECT_EQ(rows(*net, "select cpbh, cpmc, price from cy_cpxf order by cpbh"), "P1|Noodles|12\nP2|Rice|3\n");
    net->setAutoCommit(true);
    for (const char* sql : {"insert into cy_cpxf (cpbh, cpmc, price) values ('P3', 'Soup', 7)",
             "update cy_cpxf set price = 5 where cpbh = 'P2'", "delete from Cy_Cpxf where CPBH = 'P1'",
             "insert into orders (note) values ('third')"}) {
        status = net->execute(sql);
        ASSERT_TRUE(status.ok()) << sql << ": " << status.errorText;
    }
    net.reset();
    const std::string products = "SELECT cpbh, cpmc, price FROM cy_cpxf ORDER BY cpbh";
    const std::string productRows = "P2|Rice|5\nP3|Soup|7\n";
    const std::string orders = "SELECT orderno, note FROM orders ORDER BY orderno";
    const std::string orderRows = "1|first\n2|second\n3|third\n";
    auto holds = [&](Connection& connection, const char* where) {
        EXPECT_EQ(rows(connection, products), productRows) << where;
        EXPECT_EQ(rows(connection, orders), orderRows) << where;
        EXPECT_EQ(scalar(connection, "SELECT cpbh FROM CY_CPXF WHERE CPMC = 'Soup  '"), "P3") << where;
    };

    const std::string bak = path("bak/Caps.bak");
    status = backup(*master, "Caps", bak);
    ASSERT_TRUE(status.ok()) << status.errorText;
    status = restore(*master, "Caps", bak);
    ASSERT_TRUE(status.ok()) << status.errorText;
    EXPECT_EQ(triggeredTables("Caps"), "cy_cpxf");
    net = connect("Caps");
    ASSERT_TRUE(net);
    holds(*net, "restored on the networked server");
    net.reset();
    status = restore(*embedded, "Caps", bak);
    ASSERT_TRUE(status.ok()) << status.errorText;
    auto local = connectEmbedded("Caps");
    ASSERT_TRUE(local);
    holds(*local, "restored on the embedded server");
    local.reset();

    status = detach(*master, "Caps");
    ASSERT_TRUE(status.ok()) << status.errorText;
    ASSERT_TRUE(detach(*embedded, "Caps").ok());
    status = attach(*embedded, "Caps", "capsnet");
    ASSERT_TRUE(status.ok()) << status.errorText;
    local = connectEmbedded("Caps");
    ASSERT_TRUE(local);
    holds(*local, "detached and attached on the embedded server");
    EXPECT_EQ(rows(*local,
                  "SELECT m.name, c.name FROM sqlite_master m JOIN pragma_table_info(m.name) c WHERE m.type = "
                  "'table' AND m.name IN ('CY_CPXF', 'Orders') ORDER BY m.name, c.cid"),
        "CY_CPXF|CPBH\nCY_CPXF|CpMc\nCY_CPXF|Price\nOrders|OrderNo\nOrders|Note\n");
    EXPECT_EQ(rows(*local, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'CY%'"), "CY_CPXF_Mc\n");
}

// A change that the embedded engine's files cannot hold as it was made fails the backup
// and the detach with a text that names it, rather than writing files without it: no
// backup is left, the detach leaves the database attached and its files as they were.
TEST_F(PgAdminTest, ASchemaChangeTheEmbeddedFilesCannotHoldFailsTheBackupAndTheDetachWithItsText)
{
    const char* const changes[] = {
        "ALTER TABLE stock ADD COLUMN code INTEGER UNIQUE",
        "ALTER TABLE stock ALTER COLUMN v SET NOT NULL",
        "ALTER INDEX stock_v RENAME TO stock_label",
        "DROP TABLE stock, spare",
    };
    ASSERT_TRUE(DatabaseFiles::create(path("base_Data.MDF"), path("base_Log.LDF"),
        "CREATE TABLE stock (k INTEGER PRIMARY KEY, v TEXT);"
        "CREATE TABLE spare (k INTEGER);"
        "CREATE INDEX stock_v ON stock (v);"
        "INSERT INTO stock (k, v) VALUES (1, 'one');")
                    .ok());
    auto master = connect("Master");
    ASSERT_TRUE(master);
    // Each case on a database of its own: a step that fails ends its case only.
    auto run = [&](const char* change, const std::string& name) {
        fs::copy_file(path("base_Data.MDF"), path(name + "_Data.MDF"));
        fs::copy_file(path("base_Log.LDF"), path(name + "_Log.LDF"));
        ASSERT_TRUE(attach(*master, name, name).ok());
        auto net = connect(name);
        ASSERT_TRUE(net);
        net->setAutoCommit(true);
        Status status = net->execute(change);
        ASSERT_TRUE(status.ok()) << status.errorText;
        net.reset();
        const auto before = fs::last_write_time(path(name + "_Data.MDF"));
        status = backup(*master, name, path("bak/" + name + ".bak"));
        EXPECT_FALSE(status.ok()) << status.errorText;
        EXPECT_NE(status.errorText.find(change), std::string::npos) << status.errorText;
        EXPECT_FALSE(fs::exists(path("bak/" + name + ".bak")));
        status = detach(*master, name);
        EXPECT_FALSE(status.ok());
        EXPECT_NE(status.errorText.find(change), std::string::npos) << status.errorText;
        EXPECT_EQ(fs::last_write_time(path(name + "_Data.MDF")), before);
        EXPECT_EQ(scalar(*master, "SELECT count(*) FROM sysdatabases WHERE name = ?", {name}), "1");
        EXPECT_TRUE(connect(name));
    };
    int n = 0;
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        run(change, "Case" + std::to_string(++n));
    }
}

// The catalogue's listing (a SELECT DISTINCT without ORDER BY, as ormsby sends it) comes
// in the order of the names, letters compared without regard to case, whatever order the
// databases were attached in, on every connection.
TEST_F(PgAdminTest, TheCatalogueListsTheDatabasesInTheOrderOfTheirNames)
{
    auto master = connect("Master");
    ASSERT_TRUE(master);
    for (const char* name : {"Zeta", "alpha", "Mid", "beta2", "Beta"}) {
        copyShippedFiles(name);
        Status status = attach(*master, name, name);
        ASSERT_TRUE(status.ok()) << status.errorText;
    }
    const std::string listing = "SELECT DISTINCT name FROM sysdatabases";
    const std::string sorted = "alpha\nBeta\nbeta2\nmaster\nMid\nZeta\n";
    EXPECT_EQ(rows(*master, listing), sorted);
    EXPECT_EQ(rows(*connect("Master"), listing), sorted);
    EXPECT_EQ(rows(*connect("Master"), "SELECT DISTINCT name, filename FROM sysdatabases").substr(0, 6), "alpha|");
}

TEST_F(PgAdminTest, ADetachAndARestoreAreRefusedWhileAnotherProcessHasTheDatabaseOpen)
{
    copyShippedFiles("store");
    auto master = connect("Master");
    ASSERT_TRUE(master);
    ASSERT_TRUE(attach(*master, "Store1", "store").ok());
    const std::string bak = path("bak/Store1.bak");
    ASSERT_TRUE(backup(*master, "Store1", bak).ok());
    const auto dataBefore = fs::last_write_time(path("store_Data.MDF"));
    {
        OtherProcess other({m_serverName, "sa", password(), "Store1"});
        ASSERT_TRUE(other.reading());
        EXPECT_EQ(detach(*master, "Store1").errorText, texts::inUse("Store1", "detach"));
        EXPECT_EQ(restore(*master, "Store1", bak).errorText, texts::inUse("Store1", "restore"));
        // It is still attached and takes sessions: nothing was changed.
        auto again = connect("Store1");
        ASSERT_TRUE(again);
        EXPECT_EQ(scalar(*again, "SELECT count(*) FROM cy_ctxf"), "0");
        // A backup waits for nobody.
        EXPECT_TRUE(backup(*master, "Store1", path("bak/Store1-2.bak")).ok());
    }
    EXPECT_EQ(fs::last_write_time(path("store_Data.MDF")), dataBefore);
    Status status = restore(*master, "Store1", bak);
    EXPECT_TRUE(status.ok()) << status.errorText;
    status = detach(*master, "Store1");
    EXPECT_TRUE(status.ok()) << status.errorText;
}

TEST_F(PgAdminTest, ABackupOfEitherEngineRestoresOnTheOtherWithTheSameRows)
{
    copyShippedFiles("local");
    copyShippedFiles("net");
    auto embedded = connectEmbedded("Master");
    auto master = connect("Master");
    ASSERT_TRUE(embedded && master);
    ASSERT_TRUE(attach(*embedded, "Store1", "local").ok());
    ASSERT_TRUE(attach(*master, "Store1", "net").ok());
    auto local = connectEmbedded("Store1");
    auto net = connect("Store1");
    ASSERT_TRUE(local && net);
    local->setAutoCommit(true);
    net->setAutoCommit(true);
    ASSERT_TRUE(local->execute("INSERT INTO cy_ctxf (cydh, mc) VALUES ('L1', 'Embedded row')").ok());
    ASSERT_TRUE(net->execute("INSERT INTO cy_ctxf (cydh, mc) VALUES ('N1', 'Networked row')").ok());
    // Embedded to PostgreSQL.
    ASSERT_TRUE(backup(*embedded, "Store1", path("bak/embedded.bak")).ok());
    net.reset();
    Status status = restore(*master, "Store1", path("bak/embedded.bak"));
    ASSERT_TRUE(status.ok()) << status.errorText;
    net = connect("Store1");
    ASSERT_TRUE(net);
    EXPECT_EQ(rows(*net, "SELECT cydh, mc FROM cy_ctxf ORDER BY cydh"), "L1|Embedded row\n");
    // PostgreSQL to embedded.
    net->setAutoCommit(true);
    ASSERT_TRUE(net->execute("INSERT INTO cy_ctxf (cydh, mc) VALUES ('N2', 'Written on the server')").ok());
    ASSERT_TRUE(backup(*master, "Store1", path("bak/networked.bak")).ok());
    local.reset();
    status = restore(*embedded, "Store1", path("bak/networked.bak"));
    ASSERT_TRUE(status.ok()) << status.errorText;
    local = connectEmbedded("Store1");
    ASSERT_TRUE(local);
    EXPECT_EQ(
        rows(*local, "SELECT cydh, mc FROM cy_ctxf ORDER BY cydh"), "L1|Embedded row\nN2|Written on the server\n");
    // A damaged networked backup and one of another database are refused with the embedded texts.
    {
        std::FILE* file = std::fopen(path("bak/networked.bak").c_str(), "r+b");
        ASSERT_TRUE(file);
        std::fseek(file, 4096 + 100, SEEK_SET);
        std::fputc(0x5a, file);
        std::fclose(file);
    }
    net.reset();
    status = restore(*master, "Store1", path("bak/networked.bak"));
    EXPECT_EQ(status.errorText.rfind("The backup '" + path("bak/networked.bak") + "' is damaged: ", 0), 0u)
        << status.errorText;
    ASSERT_TRUE(
        DatabaseFiles::create(path("other_Data.MDF"), path("other_Log.LDF"), "CREATE TABLE t (k INTEGER);").ok());
    ASSERT_TRUE(attach(*master, "Other", "other").ok());
    ASSERT_TRUE(backup(*master, "Other", path("bak/other.bak")).ok());
    EXPECT_EQ(restore(*master, "Store1", path("bak/other.bak")).errorText, texts::foreignBackup("Store1"));
    net = connect("Store1");
    ASSERT_TRUE(net);
    EXPECT_EQ(rows(*net, "SELECT cydh FROM cy_ctxf ORDER BY cydh"), "L1\nN2\n");
}

TEST_F(PgAdminTest, ABackupBesideAWriterThatNeverPausesHoldsAPrefixOfItsCommitsAndHoldsItUpNoLonger)
{
    ASSERT_TRUE(DatabaseFiles::create(path("till_Data.MDF"), path("till_Log.LDF"),
        "CREATE TABLE tally (id INTEGER PRIMARY KEY, n INTEGER NOT NULL, total INTEGER NOT NULL);"
        "CREATE TABLE sale (n INTEGER PRIMARY KEY, amount INTEGER NOT NULL);"
        "CREATE TABLE filler (k INTEGER PRIMARY KEY, v TEXT);"
        "INSERT INTO tally (id, n, total) VALUES (1, 0, 0);")
                    .ok());
    auto master = connect("Master");
    ASSERT_TRUE(master);
    ASSERT_TRUE(attach(*master, "Till", "till").ok());
    // Enough rows that the backup takes a while.
    superuser("\\c " + databaseOf("Till")
        + "\nINSERT INTO filler SELECT g, repeat('x', 200) FROM "
          "generate_series(1, 100000) g;");
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    const pid_t cashier = ::fork();
    if (cashier == 0) {
        ::close(report[0]);
        ::close(stop[1]);
        Status status;
        auto till = Connection::connect({m_serverName, "sa", password(), "Till"}, status);
        long commits = 0;
        long longestUs = 0;
        bool failed = !till;
        for (long n = 1; !failed; ++n) {
            pollfd ended{stop[0], POLLIN, 0};
            if (::poll(&ended, 1, 0) > 0)
                break;
            const auto start = Clock::now();
            const std::int64_t amount = (n * 7919) % 1000;
            failed = !till->execute("INSERT INTO sale (n, amount) VALUES (?, ?)", {std::int64_t{n}, amount}).ok()
                || !till->execute("UPDATE tally SET n = n + 1, total = total + ? WHERE id = 1", {amount}).ok()
                || !till->commit().ok();
            longestUs = std::max<long>(
                longestUs, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
            commits += failed ? 0 : 1;
        }
        const std::string text = std::to_string(commits) + " " + std::to_string(longestUs) + (failed ? " failed" : "");
        (void)!::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(stop[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto started = Clock::now();
    Status status = backup(*master, "Till", path("bak/till.bak"));
    const auto backupMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(stop[1]);
    std::string text;
    char buffer[128];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(report[0]);
    ::waitpid(cashier, nullptr, 0);
    ASSERT_TRUE(status.ok()) << status.errorText;
    long commits = 0;
    long longestUs = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "%ld %ld", &commits, &longestUs), 2) << text;
    EXPECT_EQ(text.find("failed"), std::string::npos) << text;
    std::printf("backup of %s: %lld ms; the cashier committed %ld transactions, its longest took %.1f ms\n",
        "100000 rows", static_cast<long long>(backupMs), commits, longestUs / 1000.0);
    EXPECT_LT(longestUs, 100000);
    status = restore(*master, "Till", path("bak/till.bak"));
    ASSERT_TRUE(status.ok()) << status.errorText;
    auto till = connect("Till");
    ASSERT_TRUE(till);
    const long held = std::stol(scalar(*till, "SELECT n FROM tally WHERE id = 1"));
    EXPECT_GT(held, 0);
    EXPECT_LT(held, commits);
    // A prefix: the counter and the sales of one transaction agree, and no sale is missing.
    EXPECT_EQ(scalar(*till, "SELECT count(*) FROM sale"), std::to_string(held));
    EXPECT_EQ(scalar(*till, "SELECT max(n) FROM sale"), std::to_string(held));
    EXPECT_EQ(scalar(*till, "SELECT total FROM tally WHERE id = 1"), scalar(*till, "SELECT sum(amount) FROM sale"));
    EXPECT_EQ(scalar(*till, "SELECT count(*) FROM filler"), "100000");
}

enum class Action { Backup, Restore, Detach };

TEST_F(PgAdminTest, TheServerKilledDuringABackupARestoreADetachOrAnAttachLeavesTheOldDatabaseAndNoTemporary)
{
    constexpr int kRows = 150000;
    ASSERT_TRUE(DatabaseFiles::create(
        path("big_Data.MDF"), path("big_Log.LDF"), "CREATE TABLE big (k INTEGER PRIMARY KEY, v TEXT);")
                    .ok());
    auto master = connect("Master");
    ASSERT_TRUE(master);
    ASSERT_TRUE(attach(*master, "Big", "big").ok());
    superuser("\\c " + databaseOf("Big") + "\nINSERT INTO big SELECT g, repeat('y', 150) FROM generate_series(1, "
        + std::to_string(kRows) + ") g;");
    const std::string bak = path("bak/Big.bak");
    ASSERT_TRUE(backup(*master, "Big", bak).ok());
    const auto bakSize = fs::file_size(bak);
    const auto dataSize = fs::file_size(path("big_Data.MDF"));
    for (Action action : {Action::Backup, Action::Restore, Action::Detach}) {
        const char* label = action == Action::Backup ? "backup" : action == Action::Restore ? "restore" : "detach";
        SCOPED_TRACE(label);
        const std::string before = databaseOf("Big");
        Status status;
        std::thread run([&] {
            status = action == Action::Backup ? backup(*master, "Big", path("bak/Big2.bak"))
                : action == Action::Restore   ? restore(*master, "Big", bak)
                                              : detach(*master, "Big");
        });
        // The moment: the copy under way (a temporary of 1 MB) or the new database made.
        const fs::path folder = action == Action::Backup ? m_dir / "bak" : m_dir;
        bool underWay = false;
        for (auto deadline = Clock::now() + std::chrono::seconds(30); !underWay && Clock::now() < deadline;) {
            if (action == Action::Restore) {
                underWay = std::stoi("0"
                               + superuser("SELECT count(*) FROM pg_database WHERE datname LIKE "
                                           "'korvent\\_%';"))
                    > 2;
            } else {
                for (const std::string& name : temporaries(folder)) {
                    std::error_code ignored;
                    underWay = underWay || fs::file_size(folder / name, ignored) > (1u << 20);
                }
            }
            if (!underWay)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(underWay);
        if (action == Action::Restore)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string error;
        ASSERT_TRUE(m_server.kill(error)) << error;
        run.join();
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(status.kind, ErrorKind::Unreachable) << status.errorText;
        ASSERT_TRUE(m_server.startAgain(error)) << error;
        // No temporary; the files and the backup as they were.
        EXPECT_TRUE(temporaries(m_dir).empty());
        EXPECT_TRUE(temporaries(m_dir / "bak").empty());
        EXPECT_FALSE(fs::exists(path("bak/Big2.bak")));
        EXPECT_EQ(fs::file_size(bak), bakSize);
        EXPECT_EQ(fs::file_size(path("big_Data.MDF")), dataSize);
        // The catalogue still names the old database, which opens with its rows.
        EXPECT_EQ(databaseOf("Big"), before);
        auto big = connect("Big");
        ASSERT_TRUE(big);
        EXPECT_EQ(scalar(*big, "SELECT count(*) FROM big"), std::to_string(kRows));
        big.reset();
        // What the cut left (a half-made database of the restore) goes with the next
        // administrative statement; then the server holds what the catalogue names.
        std::printf("%s cut short: databases %s, catalogue %s\n", label, instanceDatabases().c_str(),
            catalogueDatabases().c_str());
        status = restore(*master, "Big", bak);
        ASSERT_TRUE(status.ok()) << status.errorText;
        EXPECT_EQ(instanceDatabases(), catalogueDatabases());
    }

    // An attach cut short while the files' rows are read into its new database: the
    // catalogue names nothing, the files are as they were, and the next attach tidies
    // what the cut left and reads them whole.
    SCOPED_TRACE("attach");
    ASSERT_TRUE(detach(*master, "Big").ok());
    const auto detachedSize = fs::file_size(path("big_Data.MDF"));
    Status attached;
    std::thread attaching([&] { attached = attach(*master, "Big", "big"); });
    const auto instanceCount = [&] {
        return std::stoi("0" + superuser("SELECT count(*) FROM pg_database WHERE datname LIKE 'korvent\\_%';"));
    };
    bool loading = false;
    for (auto deadline = Clock::now() + std::chrono::seconds(30); !loading && Clock::now() < deadline;) {
        loading = instanceCount() > 1; // the catalogue's own and the new one
        if (!loading)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(loading);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string error;
    ASSERT_TRUE(m_server.kill(error)) << error;
    attaching.join();
    EXPECT_FALSE(attached.ok());
    EXPECT_EQ(attached.kind, ErrorKind::Unreachable) << attached.errorText;
    ASSERT_TRUE(m_server.startAgain(error)) << error;
    EXPECT_EQ(databaseOf("Big"), "");
    EXPECT_EQ(fs::file_size(path("big_Data.MDF")), detachedSize);
    EXPECT_TRUE(temporaries(m_dir).empty());
    std::printf(
        "attach cut short: databases %s, catalogue %s\n", instanceDatabases().c_str(), catalogueDatabases().c_str());
    ASSERT_TRUE(attach(*master, "Big", "big").ok());
    EXPECT_EQ(instanceDatabases(), catalogueDatabases());
    auto big = connect("Big");
    ASSERT_TRUE(big);
    EXPECT_EQ(scalar(*big, "SELECT count(*) FROM big"), std::to_string(kRows));
}

// Another session of sa that takes the change-trigger makers' lock in the first database
// of the instance not in `known` (the one an attach or a restore is loading) as soon as it
// is there, and holds it until the database is dropped (which ends the session) or end().
class MakersLockHolder {
public:
    MakersLockHolder(const testsupport::PostgresServer& server, std::set<std::string> known)
        : m_server(server)
        , m_known(std::move(known))
        , m_thread([this] { run(); })
    {
    }
    ~MakersLockHolder() { end(); }
    MakersLockHolder(const MakersLockHolder&) = delete;
    MakersLockHolder& operator=(const MakersLockHolder&) = delete;

    // Stops holding; whether the lock had been taken.
    bool end()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_locked;
    }

private:
    void run()
    {
        // Looked for on a session of its own, many times a millisecond.
        PGconn* watcher = PQconnectdb(m_server.saConnectionString().c_str());
        std::string found;
        for (auto deadline = Clock::now() + std::chrono::seconds(60);
             found.empty() && !m_stop && Clock::now() < deadline;) {
            PGresult* names = PQexec(watcher, "SELECT datname FROM pg_database WHERE datname LIKE 'korvent\\_%'");
            for (int r = 0; PQresultStatus(names) == PGRES_TUPLES_OK && r < PQntuples(names); ++r) {
                if (!m_known.count(PQgetvalue(names, r, 0)))
                    found = PQgetvalue(names, r, 0);
            }
            PQclear(names);
        }
        PQfinish(watcher);
        if (found.empty())
            return;
        PGconn* other = PQconnectdb(m_server.saConnectionString(found).c_str());
        PGresult* locked = PQexec(other, "SELECT pg_advisory_lock(hashtext('dbserver_changed'))");
        m_locked = PQresultStatus(locked) == PGRES_TUPLES_OK;
        PQclear(locked);
        while (m_locked && !m_stop) {
            PGresult* pause = PQexec(other, "SELECT pg_sleep(0.05)");
            const bool alive = PQresultStatus(pause) == PGRES_TUPLES_OK;
            PQclear(pause);
            if (!alive)
                break;
        }
        PQfinish(other);
    }

    const testsupport::PostgresServer& m_server;
    const std::set<std::string> m_known;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_locked{false};
    std::thread m_thread;
};

void PgAdminTest::expectCommitHeard(const std::string& name, const std::string& role, const std::string& order)
{
    Listener pass(m_server, databaseOf(name), role);
    ASSERT_TRUE(pass.listen()) << pass.error();
    EXPECT_EQ(pass.failureOf("CREATE TRIGGER probe AFTER INSERT ON cy_ctxf FOR EACH STATEMENT EXECUTE FUNCTION "
                             "dbserver_changed()"),
        "42501")
        << "the login may make a trigger";
    auto store = connect(name);
    ASSERT_TRUE(store);
    store->setAutoCommit(false);
    ASSERT_TRUE(store->execute("INSERT INTO cy_ctxf (cydh, mc) VALUES (?, 'Table 1')", {order}).ok());
    EXPECT_FALSE(pass.heard(300)) << "heard before the commit";
    const auto committed = Clock::now();
    ASSERT_TRUE(store->commit().ok());
    EXPECT_TRUE(pass.heard(1000)) << "the commit was not heard within a second";
    std::printf("%s: the commit heard by %s after %.1f ms\n", name.c_str(), role.c_str(),
        std::chrono::duration<double, std::milli>(Clock::now() - committed).count());
}

TEST_F(PgAdminTest, TheAttachAndTheRestoreMakeTheChangeTriggersThatALoginWhichMayOnlyReadAndWriteHears)
{
    copyShippedFiles("store");
    auto master = connect("Master");
    ASSERT_TRUE(master);
    Status status = attach(*master, "Store1", "store");
    ASSERT_TRUE(status.ok()) << status.errorText;
    EXPECT_EQ(triggeredTables("Store1"), kShopTables);
    EXPECT_EQ(changeFunctions("Store1"), "1");
    makeReadWriteLogin("cook", "Store1");
    ASSERT_NO_FATAL_FAILURE(expectCommitHeard("Store1", "cook", "D0001"));
    const std::string bak = path("bak/Store1.bak");
    ASSERT_TRUE(backup(*master, "Store1", bak).ok());
    const std::string before = databaseOf("Store1");
    status = restore(*master, "Store1", bak);
    ASSERT_TRUE(status.ok()) << status.errorText;
    ASSERT_NE(databaseOf("Store1"), before);
    EXPECT_EQ(triggeredTables("Store1"), kShopTables);
    makeReadWriteLogin("cook", "Store1");
    ASSERT_NO_FATAL_FAILURE(expectCommitHeard("Store1", "cook", "D0002"));
    // The triggers belong to the server's database, not to the files: a detach writes none.
    status = detach(*master, "Store1");
    ASSERT_TRUE(status.ok()) << status.errorText;
    auto embedded = connectEmbedded("Master");
    ASSERT_TRUE(embedded);
    ASSERT_TRUE(attach(*embedded, "Store1", "store").ok());
    auto local = connectEmbedded("Store1");
    ASSERT_TRUE(local);
    EXPECT_EQ(scalar(*local, "SELECT count(*) FROM sqlite_master WHERE name = 'dbserver_changed'"), "0");
    EXPECT_EQ(rows(*local, "SELECT cydh FROM cy_ctxf ORDER BY cydh"), "D0001\nD0002\n");
}

TEST_F(PgAdminTest, ADatabaseGetsTheTriggersOfTheShopTablesItHasAndOneWithoutThemNoneAndNoFailure)
{
    struct Case {
        const char* rule;
        const char* schema;
        const char* triggered;
        const char* functions;
    };
    const Case cases[] = {
        {"a database that is no shop's: nothing made", "CREATE TABLE t (k INTEGER);", "", "0"},
        {"one of the tables: its trigger alone",
            "CREATE TABLE cy_ctxf (cydh char(18) PRIMARY KEY, mc TEXT); CREATE TABLE other (k INTEGER);", "cy_ctxf",
            "1"},
        {"a view of a shop table's name takes none",
            "CREATE TABLE cy_cpzl (cpbm char(10)); CREATE VIEW cy_bfmc AS SELECT cpbm FROM cy_cpzl;", "cy_cpzl", "1"},
    };
    auto master = connect("Master");
    ASSERT_TRUE(master);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const std::string stem = "case" + std::to_string(++n);
        const std::string name = "Case" + std::to_string(n);
        ASSERT_TRUE(DatabaseFiles::create(path(stem + "_Data.MDF"), path(stem + "_Log.LDF"), c.schema).ok());
        Status status = attach(*master, name, stem);
        ASSERT_TRUE(status.ok()) << status.errorText;
        EXPECT_EQ(triggeredTables(name), c.triggered);
        EXPECT_EQ(changeFunctions(name), c.functions);
        status = backup(*master, name, path("bak/" + stem + ".bak"));
        ASSERT_TRUE(status.ok()) << status.errorText;
        status = restore(*master, name, path("bak/" + stem + ".bak"));
        ASSERT_TRUE(status.ok()) << status.errorText;
        EXPECT_EQ(triggeredTables(name), c.triggered) << "after the restore";
        EXPECT_EQ(changeFunctions(name), c.functions) << "after the restore";
    }
}

TEST_F(PgAdminTest, AnAttachOrARestoreWhoseTriggersCannotBeMadeLeavesNothingOfItsNewDatabase)
{
    // Enough rows that loading them takes a while: another session of the login holds the
    // makers' lock in the new database before its triggers are made, and the step waits for
    // it no longer than a statement waits for a lock.
    ASSERT_TRUE(DatabaseFiles::create(path("big_Data.MDF"), path("big_Log.LDF"),
        "CREATE TABLE cy_ctxf (cydh char(18) PRIMARY KEY, mc TEXT); CREATE TABLE big (k INTEGER PRIMARY KEY, v TEXT);")
                    .ok());
    auto master = connect("Master");
    ASSERT_TRUE(master);
    ASSERT_TRUE(attach(*master, "Big", "big").ok());
    inDatabase("Big", "INSERT INTO big SELECT g, repeat('y', 150) FROM generate_series(1, 200000) g;");
    const std::string bak = path("bak/Big.bak");
    ASSERT_TRUE(backup(*master, "Big", bak).ok());
    // The restore: the old database stays named, with its rows and its trigger.
    const std::string before = databaseOf("Big");
    auto holder = std::make_unique<MakersLockHolder>(m_server, std::set<std::string>{"korvent_master", before});
    Status status = restore(*master, "Big", bak);
    EXPECT_TRUE(holder->end()) << "the lock was never taken";
    EXPECT_FALSE(status.ok()) << "the rows were loaded before the lock was taken";
    std::printf("restore: %s\n", status.errorText.c_str());
    EXPECT_EQ(status.errorText.find(".."), std::string::npos) << "one full stop ends the reason";
    EXPECT_TRUE(status.errorText.ends_with(". Nothing was changed.")) << status.errorText;
    EXPECT_EQ(databaseOf("Big"), before);
    EXPECT_EQ(instanceDatabases(), catalogueDatabases());
    EXPECT_EQ(triggeredTables("Big"), "cy_ctxf");
    {
        auto big = connect("Big");
        ASSERT_TRUE(big);
        EXPECT_EQ(scalar(*big, "SELECT count(*) FROM big"), "200000");
    }
    // The attach of its files: nothing in the catalogue, no database left.
    ASSERT_TRUE(detach(*master, "Big").ok());
    holder = std::make_unique<MakersLockHolder>(m_server, std::set<std::string>{"korvent_master"});
    status = attach(*master, "Big", "big");
    EXPECT_TRUE(holder->end()) << "the lock was never taken";
    EXPECT_FALSE(status.ok()) << "the rows were loaded before the lock was taken";
    std::printf("attach: %s\n", status.errorText.c_str());
    EXPECT_EQ(scalar(*master, "SELECT count(*) FROM sysdatabases WHERE name = 'Big'"), "0");
    EXPECT_EQ(instanceDatabases(), "korvent_master");
    // Nobody in the way: attached, with the trigger.
    status = attach(*master, "Big", "big");
    ASSERT_TRUE(status.ok()) << status.errorText;
    EXPECT_EQ(triggeredTables("Big"), "cy_ctxf");
}

TEST_F(PgAdminTest, DbserverInitGivesTheDatabasesAttachedBeforeTheTriggersTheirsAndARunAgainChangesNothing)
{
    copyShippedFiles("store");
    ASSERT_TRUE(
        DatabaseFiles::create(path("other_Data.MDF"), path("other_Log.LDF"), "CREATE TABLE t (k INTEGER);").ok());
    auto master = connect("Master");
    ASSERT_TRUE(master);
    ASSERT_TRUE(attach(*master, "Store1", "store").ok());
    ASSERT_TRUE(attach(*master, "Other", "other").ok());
    ASSERT_NO_FATAL_FAILURE(dropChangeTriggers("Store1"));
    const testsupport::ToolRun first = runInit();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(triggeredTables("Store1"), kShopTables);
    EXPECT_EQ(changeFunctions("Store1"), "1");
    EXPECT_EQ(triggeredTables("Other"), "");
    EXPECT_EQ(changeFunctions("Other"), "0");
    const std::string made = changeObjectIds("Store1");
    const testsupport::ToolRun second = runInit();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(changeObjectIds("Store1"), made) << "the second run made them again";
    makeReadWriteLogin("cook", "Store1");
    ASSERT_NO_FATAL_FAILURE(expectCommitHeard("Store1", "cook", "D0001"));
    // A table the login may not put a trigger on: dbserver-init names the database and makes
    // none of its triggers, not the first two.
    ASSERT_NO_FATAL_FAILURE(dropChangeTriggers("Store1"));
    inDatabase("Store1", "ALTER TABLE cy_cpzl OWNER TO postgres;");
    const testsupport::ToolRun refused = runInit();
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_EQ(refused.err.find("dbserver-init: The change triggers of database 'Store1' cannot be made: "), 0u)
        << refused.err;
    EXPECT_EQ(triggeredTables("Store1"), "");
    EXPECT_EQ(changeFunctions("Store1"), "0");
}

} // namespace
