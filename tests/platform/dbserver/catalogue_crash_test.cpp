// A writer of the catalogue killed inside its transaction (an attach or a detach cut
// short by kill -9 or a power cut) leaves a hot journal beside master.db, and the
// catalogue's file may already hold the changes it had not committed. The next
// connection, to the master or to a database, rolls the journal back: nobody is
// locked out, and the catalogue is what it was before that transaction.

#include "tests/platform/dbserver/DbServerFixture.h"

#include "platform/dbserver/Sqlite.h"
#include "platform/fd/RetryOnEintr.h"

#include <signal.h>
#include <sys/wait.h>

namespace dbserver_test {
namespace {

// The names of the attached databases, as a program lists them.
std::string databaseNames(Connection& master)
{
    Row row;
    Status status = master.selectOne(
        "SELECT group_concat(name, ',') FROM (SELECT name FROM sysdatabases ORDER BY name)", {}, row);
    return status.ok() ? toText(row[0]) : status.errorText;
}

// SQLite on the catalogue (with the server's collation), as an attach has it open: a transaction that drops
// every row and writes enough new ones that SQLite spills them into master.db before
// the commit, its journal synced first. The child says so and waits to be killed.
void changeCatalogueUntilKilled(const std::string& catalogue, int ready)
{
    std::string error;
    sqlite::Db db = sqlite::open(catalogue, sqlite::OpenMode::ReadWrite, error);
    bool spilled = db
        && sqlite::exec(db.get(),
            "PRAGMA cache_size = 10; BEGIN IMMEDIATE; DELETE FROM sysdatabases; "
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) "
            "INSERT INTO sysdatabases (name, filename, logfile, identifier) "
            "SELECT 'half' || x, hex(randomblob(100)), hex(randomblob(100)), '' FROM c",
            error);
    (void)!::write(ready, spilled ? "1" : "0", 1);
    ::pause();
    ::_exit(0);
}

// Whether a reader that may not write can read the catalogue: not while its journal is hot.
bool readableWithoutWriting(const std::string& catalogue)
{
    sqlite3* db = nullptr;
    bool read = sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "SELECT count(*) FROM sysdatabases", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return read;
}

using CatalogueCrashTest = DbServerFixture;

TEST_F(CatalogueCrashTest, AWriterKilledInsideACatalogueTransactionIsRolledBackByTheNextConnection)
{
    makeDatabase("shop", "shop");
    makeDatabase("bar", "bar");
    {
        auto shop = connect("shop");
        ASSERT_TRUE(shop->execute("INSERT INTO t VALUES ('kept', 7)").ok());
        ASSERT_TRUE(shop->commit().ok());
    }
    const std::string before = databaseNames(*master());
    ASSERT_EQ(before, "bar,master,shop");
    const std::string catalogue = (m_dir / "root" / kInstance / "master.db").string();

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t writer = ::fork();
    if (writer == 0) {
        ::close(ready[0]);
        changeCatalogueUntilKilled(catalogue, ready[1]);
    }
    ::close(ready[1]);
    char answer = '0';
    platform::fd::retryOnEintr([&] { return ::read(ready[0], &answer, 1); });
    ::close(ready[0]);
    ::kill(writer, SIGKILL);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_EQ(answer, '1') << "the writer could not change the catalogue";
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(fs::exists(catalogue + "-journal"));
    ASSERT_FALSE(readableWithoutWriting(catalogue)) << "the journal the killed writer left is not hot";

    // A connection to a database first: its log-in and its look-up read the catalogue.
    Status connected;
    auto shop = connect("shop", &connected);
    ASSERT_TRUE(shop) << connected.errorText;
    EXPECT_EQ(count(*shop, "SELECT v FROM t WHERE k = 'kept'"), 7);
    EXPECT_FALSE(fs::exists(catalogue + "-journal"));
    EXPECT_EQ(databaseNames(*master()), before);
    EXPECT_TRUE(connect("bar"));
    Row check;
    auto connection = master();
    ASSERT_TRUE(connection->selectOne("PRAGMA integrity_check", {}, check).ok());
    EXPECT_EQ(toText(check[0]), "ok");
}

} // namespace
} // namespace dbserver_test
