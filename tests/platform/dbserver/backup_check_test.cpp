// A restore checks the backup before it replaces anything: a backup damaged after it
// was written (a page's header, a row's payload) is refused and the database stays as
// it was, while a sound one restores, and so do backups written before backups
// carried a checksum (after SQLite's integrity check).

#include "tests/platform/dbserver/DbServerFixture.h"
#include "tests/support/FileDamage.h"

#include "platform/dbserver/DataFile.h"

#include <sqlite3.h>

#include <functional>

namespace dbserver_test {
namespace {

// A row whose payload the test finds in the backup's bytes.
const std::string kRowPayload = "payload of the row that a bad sector hits, 0123456789";
constexpr long long kPageSize = 4096;

class BackupCheckTest : public DbServerFixture {
protected:
    void SetUp() override
    {
        DbServerFixture::SetUp();
        makeFiles("shop",
            "CREATE TABLE t (k char(10) COLLATE CITRIM PRIMARY KEY, v INTEGER);"
            "CREATE TABLE note (id INTEGER PRIMARY KEY, body TEXT);");
        auto connection = master();
        ASSERT_TRUE(attach(*connection, "shop", "shop").ok());
        auto shop = connect("shop");
        // About 20 MB, so that the row and the page lie deep inside the file.
        ASSERT_TRUE(shop->execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000) "
                                  "INSERT INTO note SELECT x, hex(randomblob(2000)) FROM c")
                        .ok());
        ASSERT_TRUE(shop->execute("UPDATE note SET body = ? WHERE id = 2500", {kRowPayload}).ok());
        ASSERT_TRUE(shop->execute("INSERT INTO t VALUES ('backed', 1)").ok());
        ASSERT_TRUE(shop->commit().ok());
        m_master = master();
        m_master->setAutoCommit(true);
    }
    Status backup(const std::string& file) { return m_master->execute("BACKUP DATABASE shop TO DISK = ?", {file}); }
    Status restore(const std::string& file)
    {
        return m_master->execute("RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {file});
    }
    // What the database holds, read through the server.
    std::string state()
    {
        auto shop = connect("shop");
        if (!shop)
            return "<no connection>";
        Row row;
        Status status = shop->selectOne("SELECT (SELECT group_concat(k || '=' || v) FROM t) || ' ' || "
                                        "(SELECT count(*) FROM note) || ' ' || (SELECT body FROM note WHERE id = 2500)",
            {}, row);
        Row check;
        shop->selectOne("PRAGMA integrity_check", {}, check);
        return status.ok() ? toText(row[0]) + " " + toText(check[0]) : status.errorText;
    }
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(m_dir))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                left.push_back(entry.path().filename().string());
        return left;
    }
    std::unique_ptr<Connection> m_master;
};

// The mark as the server wrote it before backups carried a checksum: the name alone,
// or (older still) no mark at all.
enum class OldMark { NameOnly, None };
void rewriteAsOldBackup(const std::string& file, OldMark mark)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const char* sql = mark == OldMark::NameOnly
        ? "DROP TABLE sysbackupinfo; CREATE TABLE sysbackupinfo (name TEXT NOT NULL); "
          "INSERT INTO sysbackupinfo VALUES ('shop')"
        : "DROP TABLE sysbackupinfo";
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(BackupCheckTest, ADamagedBackupIsRefusedAndTheDatabaseStaysAsItWas)
{
    enum class Format { Checksummed, OldNameOnly, OldWithoutMark };
    enum class Damage { None, PageHeader, RowPayload, PageHeaderSealed };
    struct Case {
        const char* what;
        Format format;
        Damage damage;
        const char* refusal; // "": restores
    } cases[] = {
        {"a sound backup", Format::Checksummed, Damage::None, ""},
        {"seven bytes at the start of page 4", Format::Checksummed, Damage::PageHeader, "does not match the checksum"},
        // SQLite's own checks cannot see this one: the record is well formed.
        {"24 bytes inside a row's payload", Format::Checksummed, Damage::RowPayload, "does not match the checksum"},
        {"a backup with its name but no checksum", Format::OldNameOnly, Damage::None, ""},
        {"a backup without a mark", Format::OldWithoutMark, Damage::None, ""},
        // A database damaged before its backup: the checksum matches, SQLite's check does not.
        {"a sealed backup with a damaged page header", Format::Checksummed, Damage::PageHeaderSealed, "Page 4"},
        // Without a checksum the integrity check is what finds it.
        {"an old backup with a damaged page header", Format::OldNameOnly, Damage::PageHeader, "Page 4"},
    };
    ASSERT_NE(state().find("backed=1 5000 " + kRowPayload + " ok"), std::string::npos) << state();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("shop" + std::to_string(n++) + ".bak");
        const std::string backedUp = state();
        ASSERT_TRUE(backup(file).ok());
        ASSERT_GT(fs::file_size(file), 20'000'000u);
        if (c.format != Format::Checksummed)
            rewriteAsOldBackup(file, c.format == Format::OldNameOnly ? OldMark::NameOnly : OldMark::None);
        if (c.damage == Damage::PageHeader || c.damage == Damage::PageHeaderSealed) {
            ASSERT_TRUE(testsupport::overwriteBytes(file, 3 * kPageSize, 7));
        }
        std::string error;
        if (c.damage == Damage::PageHeaderSealed) {
            ASSERT_TRUE(datafile::markBackup(file, "shop", error)) << error;
        }
        if (c.damage == Damage::RowPayload) {
            const long long at = testsupport::offsetOf(file, kRowPayload);
            ASSERT_GT(at, 0);
            ASSERT_TRUE(testsupport::overwriteBytes(file, at + 10, 24));
        }
        // The database moves on after the backup, so a restore shows.
        {
            auto shop = connect("shop");
            ASSERT_TRUE(shop->execute("UPDATE t SET v = v + 1").ok());
            ASSERT_TRUE(shop->commit().ok());
        }
        const std::string before = state();

        Status status = restore(file);
        if (*c.refusal == '\0') {
            EXPECT_TRUE(status.ok()) << status.errorText;
            EXPECT_EQ(state(), backedUp);
        } else {
            EXPECT_EQ(status.sqlCode(), -1);
            EXPECT_NE(status.errorText.find("The backup '" + file + "' is damaged"), std::string::npos)
                << status.errorText;
            EXPECT_NE(status.errorText.find(c.refusal), std::string::npos) << status.errorText;
            EXPECT_EQ(state(), before) << "the database was touched";
        }
        EXPECT_TRUE(temporaries().empty());
    }
}

// The mark's root page, read before the damage.
long long markRootPage(const std::string& file)
{
    sqlite3* db = nullptr;
    long long root = -1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(
               db, "SELECT rootpage FROM sqlite_master WHERE name = 'sysbackupinfo'", -1, &statement, nullptr)
            == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        root = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return root;
}

// A backup damaged in its mark, where it says that it carries a checksum, and inside a
// row, which only the checksum can see: the mark's damage must not make it read as a
// backup older than checksums and so restore the damaged row.
TEST_F(BackupCheckTest, ADamagedMarkNeverTurnsTheChecksumOff)
{
    struct Case {
        const char* what;
        std::function<bool(const std::string& file)> damage;
    } cases[] = {
        {"the checksum column's name in the mark's definition",
            [](const std::string& file) {
                const long long at = testsupport::offsetOf(file, "checksum TEXT)");
                return at > 0 && testsupport::overwriteBytes(file, at + 6, 1, 'x'); // "checksxm"
            }},
        {"the table's name in the mark's definition",
            [](const std::string& file) {
                const long long at = testsupport::offsetOf(file, "CREATE TABLE sysbackupinfo");
                return at > 0 && testsupport::overwriteBytes(file, at + 25, 1, 'x');
            }},
        {"the mark's name in the catalogue of tables",
            [](const std::string& file) {
                const long long at = testsupport::offsetOf(file, "sysbackupinfosysbackupinfo");
                return at > 0 && testsupport::overwriteBytes(file, at + 12, 1, 'x');
            }},
        {"the count of the mark's rows on its page",
            [](const std::string& file) {
                const long long root = markRootPage(file);
                return root > 1 && testsupport::overwriteBytes(file, (root - 1) * kPageSize + 3, 2, '\0');
            }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("marked" + std::to_string(n++) + ".bak");
        ASSERT_TRUE(backup(file).ok());
        ASSERT_TRUE(c.damage(file));
        const long long row = testsupport::offsetOf(file, kRowPayload);
        ASSERT_GT(row, 0);
        ASSERT_TRUE(testsupport::overwriteBytes(file, row + 10, 24));
        {
            auto shop = connect("shop");
            ASSERT_TRUE(shop->execute("UPDATE t SET v = v + 1").ok());
            ASSERT_TRUE(shop->commit().ok());
        }
        const std::string before = state();

        Status status = restore(file);
        EXPECT_EQ(status.sqlCode(), -1);
        EXPECT_NE(status.errorText.find("The backup '" + file + "' is damaged"), std::string::npos) << status.errorText;
        EXPECT_EQ(state(), before) << "the database was touched";
        EXPECT_TRUE(temporaries().empty());
    }
}

// What is no backup at all is refused as such, not as a damaged one.
TEST_F(BackupCheckTest, AFileThatIsNoBackupIsRefusedAsNone)
{
    ASSERT_TRUE(backup(path("shop.bak")).ok());
    fs::create_directories(path("folder.bak"));
    testsupport::writeFile(path("random.bak"), std::string(100000, '\x5a'));
    const std::string before = state();
    for (const std::string& file : {path("folder.bak"), std::string("/dev/zero"), path("random.bak")}) {
        Status status = restore(file);
        EXPECT_EQ(status.errorText, "The file '" + file + "' is not a backup of a database of this server.");
        EXPECT_EQ(state(), before);
    }
    // A backup cut short loses pages its trees point to.
    fs::resize_file(path("shop.bak"), fs::file_size(path("shop.bak")) / 2);
    Status status = restore(path("shop.bak"));
    EXPECT_EQ(status.sqlCode(), -1);
    EXPECT_NE(status.errorText.find("is damaged"), std::string::npos) << status.errorText;
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(temporaries().empty());
}

} // namespace
} // namespace dbserver_test
