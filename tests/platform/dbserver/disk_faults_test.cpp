// A disk without room or one that takes no writes is named as such by every step that
// meets it (connect, attach, backup, restore, detach), with the path concerned and
// the file system that holds it; nothing is changed and no temporary file is left.
// The catalogue stays readable when only its own disk is full.
//
// Real small file systems where the test may mount them (SmallDisk.h); the full disk
// also without that right, through a filter that fails every write (FailingWrites.h).

#include "tests/platform/dbserver/DbServerFixture.h"
#include "tests/support/FailingWrites.h"
#include "tests/support/SmallDisk.h"

#include <sys/wait.h>

#include <functional>
#include <map>

namespace dbserver_test {
namespace {

using testsupport::SmallDisk;

std::string describe(const Status& status) { return status.ok() ? "ok" : status.errorText; }

// Runs `step` in a child process, every write to a file failing there with ENOSPC
// when asked, and gives back the text it returned.
enum class Writes { Succeed, FailForNoRoom };
std::string inChild(Writes writes, const std::function<std::string()>& step)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "<no pipe>";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string text = writes == Writes::FailForNoRoom && !testsupport::failWritesWithNoSpace(pipe[1])
            ? "<no seccomp filter>"
            : step();
        (void)!::write(pipe[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    const std::string text = readUntilClosed(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

// Leftovers of a step: no temporary file of the server anywhere, no journal, and no
// log of a data file that holds anything. (An open that fails for want of room may
// leave SQLite's empty log and its index beside the data file; SQLite takes them up
// again at the next open.)
void expectNothingLeft(const fs::path& folder)
{
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << entry.path();
        EXPECT_FALSE(name.ends_with("-journal")) << entry.path();
        if (name.ends_with("-wal")) {
            EXPECT_EQ(fs::file_size(entry.path()), 0u) << entry.path();
        }
    }
}

class DiskFaultTest : public DbServerFixture {
protected:
    Status run(const std::string& sql, const Row& parameters)
    {
        auto connection = master();
        if (!connection)
            return Status::error("no connection to master");
        connection->setAutoCommit(true);
        return connection->execute(sql, parameters);
    }
    // Attaches the database `name` whose files are in `folder`.
    Status attachIn(const std::string& folder, const std::string& name)
    {
        return run("sp_attach_db ?, ?, ?", {name, dataFile(folder + "/" + name), logFile(folder + "/" + name)});
    }
    // A database `name` with its files in `folder`, holding some rows.
    void makeDatabaseIn(const std::string& folder, const std::string& name, bool attached = true)
    {
        makeFiles(folder + "/" + name);
        if (!attached)
            return;
        ASSERT_EQ(describe(attachIn(folder, name)), "ok");
        auto shop = connect(name);
        ASSERT_TRUE(shop->execute("INSERT INTO t VALUES ('kept', 1)").ok());
        ASSERT_TRUE(shop->commit().ok());
    }
    // A digest of the bytes of every file under the test's folder (but the filler, the
    // catalogue, whose rows are compared instead, and what SQLite keeps beside a data
    // file while it opens it), and which databases the catalogue lists: what "nothing
    // changed" compares.
    using Files = std::map<std::string, std::size_t>;
    Files everything()
    {
        Files files;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir)) {
            const std::string name = entry.path().string();
            if (entry.is_regular_file() && entry.path().filename() != "filler" && !name.ends_with("-shm")
                && !name.ends_with("-wal") && name.find("master.db") == std::string::npos)
                files[name] = std::hash<std::string>()(testsupport::readFile(name));
        }
        auto connection = master();
        Row row;
        if (connection)
            connection->selectOne("SELECT group_concat(name) FROM sysdatabases", {}, row);
        files["<catalogue> " + (row.empty() ? std::string("<unread>") : toText(row[0]))] = 0;
        return files;
    }
    static void expectNamed(
        const std::string& text, const std::string& fault, const std::string& path, const std::string& mount = "")
    {
        EXPECT_NE(text.find("the disk of '" + path + "' is " + fault), std::string::npos) << text;
        if (!mount.empty()) {
            EXPECT_NE(text.find("the file system on '" + mount + "'"), std::string::npos) << text;
        }
    }
    // With the disk of "data" at `fault`: a connection to shop, the attach of shop2 and
    // the restore of shop from `backup` each name it, and nothing changes.
    void expectEachDataStepNames(const std::string& fault, const std::string& backup, const Files& before)
    {
        const std::string data = dataFile("data/shop");
        {
            Status status;
            EXPECT_FALSE(connect("shop", &status));
            expectNamed(status.errorText, fault, data, path("data"));
        }
        expectNamed(describe(attachIn("data", "shop2")), fault, dataFile("data/shop2"), path("data"));
        expectNamed(
            describe(run("RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {backup})), fault, data, path("data"));
        EXPECT_EQ(everything(), before);
        expectNothingLeft(m_dir);
    }
};

TEST_F(DiskFaultTest, WhenNoWriteFindsRoomEachStepSaysTheDiskIsFull)
{
    const std::string folder = "data";
    fs::create_directories(path(folder));
    fs::create_directories(path("bak"));
    makeDatabaseIn(folder, "shop");
    makeDatabaseIn(folder, "shop2", false);
    const std::string older = path("bak/shop.bak");
    ASSERT_EQ(describe(run("BACKUP DATABASE shop TO DISK = ?", {older})), "ok");
    const auto before = everything();

    const std::string data = dataFile(folder + "/shop");
    struct Case {
        const char* step;
        std::function<std::string()> run;
        std::string named; // "": the step succeeds
        bool shopOpenMeanwhile = false; // its -shm made, so the step can read it
    } cases[] = {
        {"connect to the catalogue", [&] { return connect("Master") ? "ok" : "refused"; }, ""},
        {"connect",
            [&] {
                Status status;
                connect("shop", &status);
                return describe(status);
            },
            data},
        {"attach", [&] { return describe(attachIn(folder, "shop2")); }, dataFile(folder + "/shop2")},
        {"backup", [&] { return describe(run("BACKUP DATABASE shop TO DISK = ?", {older})); }, older, true},
        {"restore", [&] { return describe(run("RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {older})); }, data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        auto open = c.shopOpenMeanwhile ? connect("shop") : nullptr;
        const std::string text = inChild(Writes::FailForNoRoom, c.run);
        if (text == "<no seccomp filter>")
            GTEST_SKIP() << "the kernel offers no seccomp filter to fail writes with";
        if (c.named.empty())
            EXPECT_EQ(text, "ok");
        else
            expectNamed(text, "full", c.named);
        open.reset();
        EXPECT_EQ(everything(), before);
        expectNothingLeft(m_dir);
    }
}

TEST_F(DiskFaultTest, OnAFullDiskEachStepSaysSoAndChangesNothing)
{
    SmallDisk dataDisk(path("data"), 8 << 20);
    if (!dataDisk.mounted())
        GTEST_SKIP() << dataDisk.reason();
    SmallDisk backupDisk(path("bak"), 1 << 20);
    ASSERT_TRUE(backupDisk.mounted());
    makeDatabaseIn("data", "shop");
    makeDatabaseIn("data", "shop2", false);
    const std::string older = path("data/shop.bak");
    ASSERT_EQ(describe(run("BACKUP DATABASE shop TO DISK = ?", {older})), "ok");
    ASSERT_TRUE(dataDisk.fill());
    ASSERT_TRUE(backupDisk.fill());
    const auto before = everything();

    expectEachDataStepNames("full", older, before);
}

// A backup onto another file system (a USB stick) is a copy the kernel may refuse to
// make by itself; once that disk is full, the backup names its path.
TEST_F(DiskFaultTest, ABackupOntoAnotherDiskWorksAndOntoAFullOneNamesItsPath)
{
    SmallDisk backupDisk(path("bak"), 2 << 20);
    if (!backupDisk.mounted())
        GTEST_SKIP() << backupDisk.reason();
    makeDatabaseIn(m_dir.string(), "shop");
    const std::string first = path("bak/shop20240105080309.bak");
    ASSERT_EQ(describe(run("BACKUP DATABASE shop TO DISK = ?", {first})), "ok");
    ASSERT_EQ(describe(run("RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {first})), "ok");
    {
        auto shop = connect("shop");
        ASSERT_EQ(count(*shop, "SELECT COUNT(*) FROM t WHERE k = 'kept'"), 1);
        ASSERT_TRUE(shop->execute("CREATE TABLE big AS SELECT randomblob(3000000) AS b").ok());
        ASSERT_TRUE(shop->commit().ok());
    }
    const auto before = everything();
    const std::string target = path("bak/shop20240105080310.bak");
    expectNamed(describe(run("BACKUP DATABASE shop TO DISK = ?", {target})), "full", target, path("bak"));
    EXPECT_EQ(everything(), before);
    expectNothingLeft(m_dir);
}

TEST_F(DiskFaultTest, WhenOnlyTheCataloguesDiskIsFullConnectingAndListingGoOn)
{
    SmallDisk instanceDisk(path("instance"), 1 << 20);
    if (!instanceDisk.mounted())
        GTEST_SKIP() << instanceDisk.reason();
    ::setenv("DBSERVER_ROOT", path("instance").c_str(), 1);
    ASSERT_TRUE(Instance::initialise(path("instance"), kInstance, kPassword).ok());
    makeDatabaseIn(m_dir.string(), "shop");
    makeDatabaseIn(m_dir.string(), "shop2", false);
    ASSERT_TRUE(instanceDisk.fill());
    const std::string catalogue = path("instance/") + kInstance + "/master.db";

    auto connection = master();
    ASSERT_TRUE(connection);
    EXPECT_EQ(count(*connection, "SELECT COUNT(*) FROM sysdatabases WHERE name = 'shop'"), 1);
    EXPECT_TRUE(connect("shop"));
    expectNamed(describe(run("sp_detach_db ?", {std::string("shop")})), "full", catalogue, path("instance"));
    expectNamed(describe(attachIn(m_dir.string(), "shop2")), "full", catalogue, path("instance"));
    EXPECT_EQ(count(*connection, "SELECT COUNT(*) FROM sysdatabases WHERE name IN ('shop', 'shop2')"), 1);
    EXPECT_TRUE(connect("shop"));
}

TEST_F(DiskFaultTest, OnAReadOnlyDiskEachStepSaysSoAndChangesNothing)
{
    SmallDisk dataDisk(path("data"), 8 << 20);
    if (!dataDisk.mounted())
        GTEST_SKIP() << dataDisk.reason();
    SmallDisk backupDisk(path("bak"), 8 << 20);
    ASSERT_TRUE(backupDisk.mounted());
    makeDatabaseIn("data", "shop");
    makeDatabaseIn("data", "shop2", false);
    const std::string older = path("data/shop.bak");
    ASSERT_EQ(describe(run("BACKUP DATABASE shop TO DISK = ?", {older})), "ok");
    // Running as root, file modes would not stop a write: the file system does.
    ASSERT_TRUE(backupDisk.makeReadOnly());
    const auto before = everything();
    const std::string target = path("bak/shop20240105080309.bak");
    expectNamed(describe(run("BACKUP DATABASE shop TO DISK = ?", {target})), "read-only", target, path("bak"));

    ASSERT_TRUE(dataDisk.makeReadOnly());
    expectEachDataStepNames("read-only", older, before);
}

} // namespace
} // namespace dbserver_test
