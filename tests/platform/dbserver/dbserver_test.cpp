#include "tests/platform/dbserver/DbServerFixture.h"

#include "platform/fd/RetryOnEintr.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include <fstream>
#include <iterator>
#include <map>

namespace dbserver_test {
namespace {

// A second process holding a connection to a database until released.
class ConnectedChild {
public:
    ConnectedChild(const std::string& database, const std::string& password)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            Status status;
            auto connection = Connection::connect({Instance::serverName(kInstance), "sa", password, database}, status);
            char answer = connection ? '1' : '0';
            (void)!::write(ready[1], &answer, 1);
            char ignored;
            platform::fd::retryOnEintr([&] { return ::read(release[0], &ignored, 1); });
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char answer = '0';
        platform::fd::retryOnEintr([&] { return ::read(ready[0], &answer, 1); });
        ::close(ready[0]);
        m_connected = answer == '1';
    }
    ~ConnectedChild() { release(); }
    bool connected() const { return m_connected; }
    void release()
    {
        if (m_release >= 0) {
            ::close(m_release);
            m_release = -1;
            int status;
            ::waitpid(m_pid, &status, 0);
        }
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_connected = false;
};

using ServerTest = DbServerFixture;

TEST_F(ServerTest, ConnectsWithTheRightPasswordOnlyAndNeverShowsIt)
{
    EXPECT_TRUE(connect("master"));
    Status status;
    EXPECT_FALSE(connect("master", &status, "not-the-password"));
    EXPECT_EQ(status.sqlCode(), -1);
    EXPECT_FALSE(status.errorText.empty());
    EXPECT_EQ(status.errorText.find("not-the-password"), std::string::npos);

    // Unknown login: the same refusal.
    EXPECT_FALSE(Connection::connect({Instance::serverName(kInstance), "guest", kPassword, "master"}, status));
    EXPECT_EQ(status.errorText.find(kPassword), std::string::npos);
}

TEST_F(ServerTest, ServerNameNamesOnlyInstancesOfThisComputer)
{
    struct Case {
        std::string server;
        bool reachable;
    } cases[] = {
        {Instance::computerName() + "\\KORVENT", true},
        {Instance::computerName() + "\\korvent", true}, // instance names ignore case
        {"no-such-computer-x\\KORVENT", false},
        {Instance::computerName() + "\\OTHER", false},
        {Instance::computerName() + "\\..", false},
        {Instance::computerName(), false},
        {"", false},
    };
    for (const auto& c : cases) {
        Status status;
        auto connection = Connection::connect({c.server, "sa", kPassword, "master"}, status);
        EXPECT_EQ(static_cast<bool>(connection), c.reachable) << c.server << ": " << status.errorText;
    }
}

TEST_F(ServerTest, MasterInAnyCaseIsTheCatalogueListingAttachedDatabases)
{
    makeDatabase("shop", "shop");
    for (const char* name : {"Master", "master", "MASTER"}) {
        auto connection = connect(name);
        ASSERT_TRUE(connection) << name;
        EXPECT_TRUE(connection->isMaster());
        EXPECT_EQ(count(*connection, "SELECT COUNT ( *) FROM sysdatabases WHERE name = ?", {std::string("SHOP")}), 1);
    }
    auto connection = master();
    ResultSet rows;
    ASSERT_TRUE(connection->query("SELECT DISTINCT name, filename FROM sysdatabases", {}, rows).ok());
    std::map<std::string, std::string> listed;
    Row row;
    while (rows.fetch(row).ok())
        listed[toText(row[0])] = toText(row[1]);
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed["shop"], fs::weakly_canonical(dataFile("shop")).string());
    EXPECT_EQ(rows.fetch(row).sqlCode(), 100);

    // The catalogue is read, not written, by statements; the login hashes are not read at all.
    EXPECT_EQ(connection->execute("DELETE FROM sysdatabases").sqlCode(), -1);
    ASSERT_TRUE(connection->selectOne("SELECT password FROM syslogins", {}, row).ok());
    EXPECT_TRUE(isNull(row[0]));
}

TEST_F(ServerTest, AttachesTheShippedFilesOnceUnderOneName)
{
    fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Data.MDF", dataFile("sydat"));
    fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Log.LDF", logFile("sydat"));
    auto connection = master();
    connection->setAutoCommit(true);
    // As the registration sends it: Unicode literals in the statement text.
    std::string statement = "sp_attach_db @dbname = " + quoteUnicodeLiteral("Store1") + ", @filename1 = "
        + quoteUnicodeLiteral(dataFile("sydat")) + ", @filename2 = " + quoteUnicodeLiteral(logFile("sydat"));
    Status status = connection->execute(statement);
    ASSERT_TRUE(status.ok()) << status.errorText;
    EXPECT_EQ(connection->execute(statement).sqlCode(), -1);
    // The same files under another name are refused as well.
    EXPECT_EQ(attach(*connection, "Store2", "sydat").sqlCode(), -1);

    auto store = connect("store1");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->databaseName(), "Store1");
    for (const char* table :
        {"cy_ctxf", "cy_cpxf", "cy_bfmc", "cy_cpzl", "cy_bmmc", "cy_cplb", "xt_yhzl", "xt_jbcs", "xt_dmb"})
        EXPECT_EQ(count(*store, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
}

TEST_F(ServerTest, AttachChecksTheLogFileAndItsMatch)
{
    makeFiles("one");
    makeFiles("two");
    auto connection = master();
    connection->setAutoCommit(true);
    auto attachFiles = [&](const std::string& data, const std::string& log) {
        return connection->execute("sp_attach_db ?, ?, ?", {std::string("x"), data, log});
    };
    EXPECT_EQ(attachFiles(dataFile("one"), logFile("two")).sqlCode(), -1) << "log of another database";
    EXPECT_EQ(attachFiles(dataFile("one"), path("missing.LDF")).sqlCode(), -1) << "missing log";
    EXPECT_EQ(attachFiles(path("missing.MDF"), logFile("one")).sqlCode(), -1) << "missing data";
    EXPECT_EQ(attachFiles(logFile("one"), logFile("one")).sqlCode(), -1) << "one file for both";
    // What is there but is no file is said to be so, not to be missing.
    fs::create_directories(path("folder.MDF"));
    const struct {
        std::string data, log, error;
    } notFiles[] = {
        {path("folder.MDF"), logFile("one"), "The data file '" + path("folder.MDF") + "' is not a regular file."},
        {"/dev/zero", logFile("one"), "The data file '/dev/zero' is not a regular file."},
        {dataFile("one"), path("folder.MDF"), "The log file '" + path("folder.MDF") + "' is not a regular file."},
        {path("missing.MDF"), logFile("one"), "The data file '" + path("missing.MDF") + "' does not exist."},
    };
    for (const auto& c : notFiles)
        EXPECT_EQ(attachFiles(c.data, c.log).errorText, c.error);
    EXPECT_TRUE(attachFiles(dataFile("one"), logFile("one")).ok());
}

TEST_F(ServerTest, DetachAndRestoreWaitForEveryConnectionOfAnyProcess)
{
    makeDatabase("shop", "shop");
    auto connection = master();
    connection->setAutoCommit(true);
    ASSERT_TRUE(connection->execute("BACKUP DATABASE [shop] TO DISK = ?", {path("shop.bak")}).ok());

    ConnectedChild child("shop", kPassword);
    ASSERT_TRUE(child.connected());
    Status detach = connection->execute("EXEC sp_detach_db @dbname = N'shop'");
    EXPECT_EQ(detach.sqlCode(), -1);
    EXPECT_NE(detach.errorText.find("in use"), std::string::npos) << detach.errorText;
    EXPECT_EQ(
        connection->execute("RESTORE DATABASE [shop] FROM DISK = ? WITH RECOVERY", {path("shop.bak")}).sqlCode(), -1);
    // A backup only reads, so it goes on beside the connection.
    EXPECT_TRUE(connection->execute("BACKUP DATABASE shop TO DISK = ?", {path("shop2.bak")}).ok());

    child.release();
    EXPECT_TRUE(connection->execute("RESTORE DATABASE [shop] FROM DISK = ? WITH RECOVERY", {path("shop.bak")}).ok());
    EXPECT_TRUE(connection->execute("EXEC sp_detach_db @dbname = N'shop'").ok());
    EXPECT_EQ(count(*connection, "SELECT COUNT(*) FROM sysdatabases WHERE name = 'shop'"), 0);
    EXPECT_FALSE(connect("shop"));
}

TEST_F(ServerTest, RestoreBringsBackTheRowsOfTheBackupAndOnlyOfThatDatabase)
{
    makeDatabase("shop", "shop");
    makeDatabase("other", "other");
    {
        auto shop = connect("shop");
        shop->setAutoCommit(true);
        ASSERT_TRUE(shop->execute("INSERT INTO t VALUES (?, ?)", {std::string("a"), std::int64_t{1}}).ok());
    }
    auto connection = master();
    connection->setAutoCommit(true);
    ASSERT_TRUE(connection->execute("BACKUP DATABASE [shop] TO DISK = N'" + path("shop.bak") + "'").ok());
    ASSERT_TRUE(connection->execute("BACKUP DATABASE [other] TO DISK = ?", {path("other.bak")}).ok());
    {
        auto shop = connect("shop");
        ASSERT_TRUE(shop->execute("UPDATE t SET v = 2").ok());
        ASSERT_TRUE(shop->execute("INSERT INTO t VALUES ('b', 3)").ok());
        ASSERT_TRUE(shop->commit().ok());
    }
    Status refused = connection->execute("RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {path("other.bak")});
    EXPECT_EQ(refused.sqlCode(), -1);
    EXPECT_NE(refused.errorText.find("other than"), std::string::npos) << refused.errorText;

    Status restored = connection->execute("RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {path("shop.bak")});
    ASSERT_TRUE(restored.ok()) << restored.errorText;
    auto shop = connect("shop");
    ASSERT_TRUE(shop);
    EXPECT_EQ(count(*shop, "SELECT COUNT(*) FROM t"), 1);
    EXPECT_EQ(count(*shop, "SELECT v FROM t WHERE k = 'a'"), 1);
}

TEST_F(ServerTest, ACommitOfAnotherConnectionIsSeenByTheNextRead)
{
    makeDatabase("shop", "shop");
    auto reader = connect("shop");
    auto writer = connect("shop");
    ASSERT_FALSE(reader->autoCommit());
    EXPECT_EQ(count(*reader, "SELECT COUNT(*) FROM t"), 0);
    EXPECT_FALSE(reader->inTransaction()) << "a read holds no transaction open";

    ASSERT_TRUE(writer->execute("INSERT INTO t VALUES ('a', 1)").ok());
    EXPECT_TRUE(writer->inTransaction());
    EXPECT_EQ(count(*reader, "SELECT COUNT(*) FROM t"), 0) << "not committed yet";
    ASSERT_TRUE(writer->execute("COMMIT").ok());
    EXPECT_FALSE(writer->inTransaction());
    EXPECT_EQ(count(*reader, "SELECT COUNT(*) FROM t"), 1);

    ASSERT_TRUE(writer->execute("DELETE FROM t").ok());
    ASSERT_TRUE(writer->rollback().ok());
    EXPECT_EQ(count(*reader, "SELECT COUNT(*) FROM t"), 1);
}

TEST_F(ServerTest, ResultCodesOfStatements)
{
    makeDatabase("shop", "shop");
    auto shop = connect("shop");
    shop->setAutoCommit(true);
    struct Case {
        const char* sql;
        Row parameters;
        int sqlCode;
        std::int64_t rows;
    } cases[] = {
        {"INSERT INTO t VALUES (?, ?)", {std::string("a"), std::int64_t{1}}, 0, 1},
        {"UPDATE t SET v = 5 WHERE k = ? AND v = 1", {std::string("a")}, 0, 1},
        {"UPDATE t SET v = 5 WHERE k = ? AND v = 1", {std::string("a")}, 100, 0}, // the repeated serving
        {"SELECT v FROM t WHERE k = 'zz'", {}, 100, 0}, {"SELECT v FROM t", {}, 0, 1},
        {"SELECT v FROM nowhere", {}, -1, 0}, {"SELECT v FROM t WHERE k = ?", {}, -1, 0}, // a value missing
        {"SELECT 1; DELETE FROM t", {}, -1, 0}, // one statement at a time
        {"ATTACH DATABASE '/tmp/elsewhere.db' AS x", {}, -1, 0}, // no files beyond the database
        {"DELETE FROM sysfileinfo", {}, -1, 0}, // its identity stays
        {"EXEC sp_attach_db 'x', 'y', 'z'", {}, -1, 0}, // only on master
    };
    for (const auto& c : cases) {
        Status status = shop->execute(c.sql, c.parameters);
        EXPECT_EQ(status.sqlCode(), c.sqlCode) << c.sql << ": " << status.errorText;
        EXPECT_EQ(shop->rowsAffected(), c.rows) << c.sql;
        EXPECT_EQ(status.errorText.empty(), c.sqlCode != -1) << c.sql;
    }
    Row row{std::string("untouched")};
    EXPECT_EQ(shop->selectOne("SELECT k FROM t WHERE v = 99", {}, row).sqlCode(), 100);
    EXPECT_EQ(row, Row{std::string("untouched")});
    ResultSet rows;
    EXPECT_EQ(shop->query("SELECT k FROM t WHERE v = 99", {}, rows).sqlCode(), 0) << "an empty cursor opens";
}

TEST_F(ServerTest, AdministrativeStatementsAreRefusedInsideAnOpenTransaction)
{
    makeDatabase("shop", "shop");
    auto connection = master();
    ASSERT_TRUE(connection->execute("CREATE TEMP TABLE scratch (x)").ok());
    ASSERT_TRUE(connection->inTransaction());
    connection->setAutoCommit(true); // does not end the open transaction
    Status status = connection->execute("BACKUP DATABASE shop TO DISK = ?", {path("shop.bak")});
    EXPECT_EQ(status.sqlCode(), -1);
    EXPECT_FALSE(fs::exists(path("shop.bak")));
    EXPECT_EQ(connection->execute("sp_detach_db 'shop'").sqlCode(), -1);
    ASSERT_TRUE(connection->commit().ok());
    EXPECT_TRUE(connection->execute("BACKUP DATABASE shop TO DISK = ?", {path("shop.bak")}).ok());
}

TEST_F(ServerTest, AdministrativeStatementsAreRefusedWhileAutoCommitIsOff)
{
    makeDatabase("shop", "shop");
    auto connection = master();
    ASSERT_FALSE(connection->autoCommit());
    ASSERT_FALSE(connection->inTransaction());
    struct Case {
        const char* sql;
        Row parameters;
    } cases[] = {
        {"BACKUP DATABASE shop TO DISK = ?", {path("shop.bak")}},
        {"sp_detach_db 'shop'", {}},
        {"RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {path("shop.bak")}},
        {"EXEC sp_attach_db @dbname = ?, @filename1 = ?, @filename2 = ?",
            {std::string("again"), dataFile("shop"), logFile("shop")}},
    };
    for (const auto& c : cases) {
        Status status = connection->execute(c.sql, c.parameters);
        EXPECT_EQ(status.sqlCode(), -1) << c.sql;
        EXPECT_NE(status.errorText.find("transaction"), std::string::npos) << status.errorText;
    }
    EXPECT_FALSE(fs::exists(path("shop.bak")));
    EXPECT_EQ(count(*connection, "SELECT COUNT(*) FROM sysdatabases WHERE name = 'shop'"), 1);
    connection->setAutoCommit(true);
    EXPECT_TRUE(connection->execute(cases[0].sql, cases[0].parameters).ok());
}

// The database tool's normal path: the shipped pair copied under the name the user
// gives, the log file's name derived from the data file's.
TEST_F(ServerTest, ARenamedCopyOfTheShippedFilesAttachesAndItsLogFileNamesTheNewDataFile)
{
    fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Data.MDF", dataFile("shop"));
    fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Log.LDF", logFile("shop"));
    fs::permissions(logFile("shop"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto connection = master();
    Status status = attach(*connection, "shop", "shop");
    ASSERT_TRUE(status.ok()) << status.errorText;
    std::ifstream log(logFile("shop"));
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\ndatafile=shop_Data.MDF\n"), std::string::npos) << text;
    EXPECT_EQ(fs::status(logFile("shop")).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(connect("shop"));

    // It detaches and attaches again; a data file of another identifier still is refused.
    connection->setAutoCommit(true);
    ASSERT_TRUE(connection->execute("sp_detach_db 'shop'").ok());
    EXPECT_TRUE(attach(*connection, "shop", "shop").ok());
    makeFiles("other");
    connection->setAutoCommit(true);
    EXPECT_EQ(
        connection->execute("sp_attach_db ?, ?, ?", {std::string("x"), dataFile("other"), logFile("shop")}).sqlCode(),
        -1);
}

// Copies of the shipped database share its identifier: the backup's database name
// keeps one copy's backup out of another.
TEST_F(ServerTest, ARestoreTakesOnlyABackupOfTheSameDatabaseName)
{
    for (const char* stem : {"shop", "shop2"}) {
        fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Data.MDF", dataFile(stem));
        fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Log.LDF", logFile(stem));
        auto connection = master();
        ASSERT_TRUE(attach(*connection, stem, stem).ok());
    }
    auto connection = master();
    connection->setAutoCommit(true);
    ASSERT_TRUE(connection->execute("BACKUP DATABASE shop2 TO DISK = ?", {path("shop2.bak")}).ok());
    ASSERT_TRUE(connection->execute("BACKUP DATABASE shop TO DISK = ?", {path("other.bak")}).ok());
    Status refused = connection->execute("RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {path("shop2.bak")});
    EXPECT_EQ(refused.sqlCode(), -1);
    EXPECT_NE(refused.errorText.find("other than"), std::string::npos) << refused.errorText;
    Status restored = connection->execute("RESTORE DATABASE SHOP FROM DISK = ? WITH RECOVERY", {path("other.bak")});
    EXPECT_TRUE(restored.ok()) << restored.errorText;
    auto shop = connect("shop");
    ASSERT_TRUE(shop);
    EXPECT_EQ(count(*shop, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'sysbackupinfo'"), 0)
        << "a restored database carries no backup mark";
}

TEST_F(ServerTest, TextComparesWithoutCaseAndTrailingBlanks)
{
    fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Data.MDF", dataFile("sydat"));
    fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Log.LDF", logFile("sydat"));
    auto connection = master();
    ASSERT_TRUE(attach(*connection, "dishes", "sydat").ok());
    auto dishes = connect("dishes");
    ASSERT_TRUE(dishes->execute("INSERT INTO cy_cpzl (cpbm, ctbm, gqbz) VALUES ('AB12  ', '01', '0')").ok());
    struct Case {
        const char* value;
        std::int64_t matches;
    } cases[] = {{"ab12", 1}, {"AB12", 1}, {"Ab12   ", 1}, {" AB12", 0}, {"AB1", 0}, {"AB123", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(count(*dishes, "SELECT COUNT(*) FROM cy_cpzl WHERE cpbm = ?", {std::string(c.value)}), c.matches)
            << c.value;
    // The key follows the same rule: the same code in other case is the same dish.
    EXPECT_EQ(dishes->execute("INSERT INTO cy_cpzl (cpbm, ctbm) VALUES ('ab12', '01')").sqlCode(), -1);
}

TEST_F(ServerTest, HostileNamesStayNamesAndTouchNothingElse)
{
    makeDatabase("shop", "shop");
    auto connection = master();
    connection->setAutoCommit(true);
    const std::string names[] = {"x'; DROP DATABASE shop; --", "a]b", "q\"uote", "[x]"};
    int stem = 0;
    for (const std::string& name : names) {
        std::string files = "h" + std::to_string(stem++);
        makeFiles(files);
        // The literal form, quotes doubled, as a program that cannot bind sends it.
        Status status
            = connection->execute("EXEC sp_attach_db @dbname = " + quoteUnicodeLiteral(name) + ", @filename1 = "
                + quoteUnicodeLiteral(dataFile(files)) + ", @filename2 = " + quoteUnicodeLiteral(logFile(files)));
        ASSERT_TRUE(status.ok()) << name << ": " << status.errorText;
        EXPECT_EQ(count(*connection, "SELECT COUNT(*) FROM sysdatabases WHERE name = ?", {name}), 1) << name;
        std::string bak = path(files + ".bak");
        status = connection->execute(
            "BACKUP DATABASE " + delimitIdentifier(name) + " TO DISK = " + quoteUnicodeLiteral(bak));
        ASSERT_TRUE(status.ok()) << name << ": " << status.errorText;
        status = connection->execute("RESTORE DATABASE " + delimitIdentifier(name)
            + " FROM DISK = " + quoteUnicodeLiteral(bak) + " WITH RECOVERY");
        ASSERT_TRUE(status.ok()) << name << ": " << status.errorText;
        EXPECT_TRUE(connect(name)) << name;
    }
    EXPECT_EQ(count(*connection, "SELECT COUNT(*) FROM sysdatabases"), 6);
    EXPECT_TRUE(connect("shop"));
    ASSERT_TRUE(connection->execute("sp_detach_db ?", {names[0]}).ok());
    EXPECT_TRUE(connect("shop"));
    EXPECT_EQ(count(*connection, "SELECT COUNT(*) FROM sysdatabases"), 5);
}

TEST_F(ServerTest, MasterCannotBeDetachedOrRestored)
{
    auto connection = master();
    connection->setAutoCommit(true);
    EXPECT_EQ(connection->execute("sp_detach_db 'Master'").sqlCode(), -1);
    ASSERT_TRUE(connection->execute("BACKUP DATABASE master TO DISK = ?", {path("m.bak")}).ok());
    EXPECT_EQ(
        connection->execute("RESTORE DATABASE master FROM DISK = ? WITH RECOVERY", {path("m.bak")}).sqlCode(), -1);
    EXPECT_EQ(connection->execute("sp_detach_db 'nosuch'").sqlCode(), -1);
    EXPECT_EQ(connection->execute("BACKUP DATABASE nosuch TO DISK = ?", {path("n.bak")}).sqlCode(), -1);
}

TEST_F(ServerTest, BackupAndRestoreStayOffTheFilesOfDatabases)
{
    makeDatabase("shop", "shop");
    auto connection = master();
    connection->setAutoCommit(true);
    std::string catalogue = (m_dir / "root" / kInstance / "master.db").string();
    for (const std::string& file : {dataFile("shop"), logFile("shop"), catalogue}) {
        auto before = fs::file_size(file);
        EXPECT_EQ(connection->execute("BACKUP DATABASE shop TO DISK = ?", {file}).sqlCode(), -1) << file;
        EXPECT_EQ(fs::file_size(file), before) << file;
    }
    EXPECT_EQ(
        connection->execute("RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {dataFile("shop")}).sqlCode(), -1);
    EXPECT_TRUE(connect("shop"));
}

TEST_F(ServerTest, AFailedBackupLeavesTheOlderBackupOfTheSameName)
{
    makeDatabase("shop", "shop");
    {
        auto shop = connect("shop");
        ASSERT_TRUE(shop->execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200) "
                                  "INSERT INTO t SELECT x, x FROM c")
                        .ok());
        ASSERT_TRUE(shop->execute("CREATE TABLE blobs AS SELECT randomblob(100000) AS b").ok());
        ASSERT_TRUE(shop->commit().ok());
    }
    std::string bak = path("shop.bak");
    {
        auto connection = master();
        connection->setAutoCommit(true);
        ASSERT_TRUE(connection->execute("BACKUP DATABASE shop TO DISK = ?", {bak}).ok());
    }
    auto before = fs::file_size(bak);
    // A child whose files may not grow past 16 KiB once connected: its backup fails half-written.
    pid_t child = ::fork();
    if (child == 0) {
        auto connection = master();
        if (!connection)
            ::_exit(2);
        connection->setAutoCommit(true);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Status status = connection->execute("BACKUP DATABASE shop TO DISK = ?", {bak});
        ::_exit(status.sqlCode() == -1 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the backup should have failed";
    EXPECT_EQ(fs::file_size(bak), before);
    for (const auto& entry : fs::directory_iterator(m_dir))
        EXPECT_EQ(entry.path().filename().string().find("shop.bak.tmp-"), std::string::npos) << "temp file left";
}

} // namespace
} // namespace dbserver_test
