// What backups and restores do to the files around them: a restored data file keeps
// the owner, group and mode the accounts that use it rely on (or the restore is
// refused and changes nothing), both are on the disk before they are reported
// done, and names that the server could not tell apart are refused at attach.

#include "tests/platform/dbserver/DbServerFixture.h"
#include "tests/platform/dbserver/OtherAccount.h"
#include "tests/support/DiskStepRecorder.h"
#include "tests/support/ScopedUmask.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace dbserver_test {
namespace {

using platform::fs::DiskStep;
using testsupport::DiskStepRecorder;

struct Ownership {
    unsigned mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    bool operator==(const Ownership&) const = default;
};

Ownership ownershipOf(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {static_cast<unsigned>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

std::string describe(const Ownership& o)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04o %u:%u", o.mode, o.owner, o.group);
    return text;
}

std::string contents(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A group of this process other than its own, to see that the group is kept for
// its own sake; the own group when it has no other.
gid_t anotherGroup()
{
    gid_t groups[64];
    int n = ::getgroups(64, groups);
    for (int i = 0; i < n; ++i) {
        if (groups[i] != ::getegid())
            return groups[i];
    }
    return ::getegid();
}

class BackupRestoreFilesTest : public DbServerFixture {
protected:
    void SetUp() override
    {
        DbServerFixture::SetUp();
        openShop();
    }
    void openShop()
    {
        makeDatabase("shop", "shop");
        m_master = master();
        m_master->setAutoCommit(true);
    }
    Status run(const std::string& sql, const Row& parameters) { return m_master->execute(sql, parameters); }
    Status backup(const std::string& file) { return run("BACKUP DATABASE shop TO DISK = ?", {file}); }
    Status restore(const std::string& file) { return run("RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {file}); }
    std::unique_ptr<Connection> m_master;
};

TEST_F(BackupRestoreFilesTest, ARestoreKeepsTheOwnerGroupAndModeOfTheDataAndLogFiles)
{
    const bool root = ::geteuid() == 0;
    const Ownership cases[] = {
        {0644, ::geteuid(), ::getegid()},
        // The dish-serving program's own account, read by its group only.
        {0640, root ? kNobody : ::geteuid(), root ? static_cast<gid_t>(kNobody) : anotherGroup()},
    };
    ASSERT_TRUE(backup(path("shop.bak")).ok());
    for (const Ownership& want : cases) {
        for (const std::string& file : {dataFile("shop"), logFile("shop")}) {
            ASSERT_EQ(::chown(file.c_str(), want.owner, want.group), 0) << file;
            ASSERT_EQ(::chmod(file.c_str(), want.mode), 0) << file;
        }
        Status status = restore(path("shop.bak"));
        ASSERT_TRUE(status.ok()) << describe(want) << ": " << status.errorText;
        EXPECT_EQ(describe(ownershipOf(dataFile("shop"))), describe(want)) << "data file";
        EXPECT_EQ(describe(ownershipOf(logFile("shop"))), describe(want)) << "log file";
        auto shop = connect("shop");
        ASSERT_TRUE(shop);
        EXPECT_EQ(count(*shop, "SELECT COUNT(*) FROM t"), 0);
    }
}

// An attach under a new data file name rewrites the log file's record of it: the
// log file stays the accounts' it was.
TEST_F(BackupRestoreFilesTest, AnAttachThatRewritesTheLogFileKeepsItsOwnerGroupAndMode)
{
    const bool root = ::geteuid() == 0;
    makeFiles("copy");
    fs::rename(dataFile("copy"), path("renamed_Data.MDF"));
    const Ownership want{0640, root ? kNobody : ::geteuid(), root ? static_cast<gid_t>(kNobody) : anotherGroup()};
    ASSERT_EQ(::chown(logFile("copy").c_str(), want.owner, want.group), 0);
    ASSERT_EQ(::chmod(logFile("copy").c_str(), want.mode), 0);
    Status status
        = run("EXEC sp_attach_db ?, ?, ?", {std::string("renamed"), path("renamed_Data.MDF"), logFile("copy")});
    ASSERT_TRUE(status.ok()) << status.errorText;
    EXPECT_NE(contents(logFile("copy")).find("\ndatafile=renamed_Data.MDF\n"), std::string::npos);
    EXPECT_EQ(describe(ownershipOf(logFile("copy"))), describe(want));
}

// What dbserver-mkdb makes, run as a site runs it, and what becomes of its files: each
// step's file is its owner's alone under umask 022, as is what SQLite keeps beside an
// open data file (it gives those the data file's mode).
TEST_F(BackupRestoreFilesTest, TheFilesOfADatabaseAreTheirOwnersAloneUnderUmask022)
{
    testsupport::ScopedUmask umask(022);
    testsupport::writeFile(path("schema.sql"), "CREATE TABLE t (k char(10) COLLATE CITRIM PRIMARY KEY, v INTEGER);");
    const pid_t tool = ::fork();
    if (tool == 0) {
        std::string program = FOH_BINARY_DIR "/platform/dbserver/tools/dbserver-mkdb";
        std::string arguments[] = {path("schema.sql"), dataFile("made"), logFile("made")};
        char* argv[] = {program.data(), arguments[0].data(), arguments[1].data(), arguments[2].data(), nullptr};
        ::execv(program.c_str(), argv);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(tool, &status, 0), tool);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    auto expectPrivate = [](const std::string& step, const std::vector<std::string>& files) {
        for (const std::string& file : files) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", ownershipOf(file).mode);
            EXPECT_STREQ(mode, "0600") << step << ": " << file;
        }
    };
    expectPrivate("dbserver-mkdb", {dataFile("made"), logFile("made")});

    // Attached under another data file name, so that the attach rewrites the log file.
    fs::rename(dataFile("made"), path("moved_Data.MDF"));
    ASSERT_TRUE(run("EXEC sp_attach_db ?, ?, ?", {std::string("made"), path("moved_Data.MDF"), logFile("made")}).ok());
    ASSERT_NE(contents(logFile("made")).find("\ndatafile=moved_Data.MDF\n"), std::string::npos);
    expectPrivate("the attach", {path("moved_Data.MDF"), logFile("made")});
    {
        auto made = connect("made");
        ASSERT_TRUE(made);
        ASSERT_TRUE(made->execute("INSERT INTO t VALUES ('a', 1)").ok());
        ASSERT_TRUE(made->commit().ok());
        expectPrivate("an open connection", {path("moved_Data.MDF-wal"), path("moved_Data.MDF-shm")});
    }
    ASSERT_TRUE(run("BACKUP DATABASE made TO DISK = ?", {path("made.bak")}).ok());
    expectPrivate("the backup", {path("made.bak")});
    ASSERT_TRUE(run("RESTORE DATABASE made FROM DISK = ? WITH RECOVERY", {path("made.bak")}).ok());
    expectPrivate("the restore", {path("moved_Data.MDF"), logFile("made")});
}

// Only a process that may change owners can give the new file another account's
// ownership; any other is refused before the old file is touched.
TEST_F(BackupRestoreFilesTest, ARestoreThatCannotKeepTheOwnerSaysSoAndChangesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second account: runs as root only";
    // The second account reaches the files only through folders it may pass.
    std::optional<testsupport::TempFolder> reachable;
    if (!passableBy(kNobody, m_dir.parent_path())) {
        const std::optional<fs::path> parent = parentPassableBy(kNobody);
        if (!parent)
            GTEST_SKIP() << "account " << kNobody << " may pass through none of " << fs::temp_directory_path()
                         << ", /tmp, /var/tmp and /dev/shm, so it cannot reach the database's files";
        reachable.emplace("foh-test", *parent);
        ASSERT_FALSE(reachable->path().empty()) << *parent;
        m_master.reset();
        ASSERT_NO_FATAL_FAILURE(useFolder(reachable->path()));
        ASSERT_NO_FATAL_FAILURE(openShop());
    }
    ASSERT_TRUE(backup(path("shop.bak")).ok());
    {
        auto shop = connect("shop");
        ASSERT_TRUE(shop->execute("INSERT INTO t VALUES ('after', 1)").ok());
        ASSERT_TRUE(shop->commit().ok());
    }
    m_master.reset();
    // The restoring account may read and write everything, but owns nothing of it.
    for (const auto& entry : fs::recursive_directory_iterator(m_dir))
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(m_dir, fs::perms::all, fs::perm_options::add);
    const std::string before = contents(dataFile("shop"));
    const Ownership ownership = ownershipOf(dataFile("shop"));

    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        if (!becomeAccount(kNobody))
            ::_exit(2);
        auto connection = master();
        if (!connection)
            ::_exit(3);
        connection->setAutoCommit(true);
        Status status = connection->execute("RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {path("shop.bak")});
        (void)!::write(result[1], status.errorText.data(), status.errorText.size());
        ::_exit(status.sqlCode() == -1 ? 0 : 1);
    }
    ::close(result[1]);
    const std::string error = readUntilClosed(result[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the restore should have been refused: " << error;
    EXPECT_NE(error.find("owner"), std::string::npos) << error;

    EXPECT_EQ(contents(dataFile("shop")), before);
    EXPECT_EQ(describe(ownershipOf(dataFile("shop"))), describe(ownership));
    for (const auto& entry : fs::directory_iterator(m_dir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    auto shop = connect("shop");
    ASSERT_TRUE(shop);
    EXPECT_EQ(count(*shop, "SELECT COUNT(*) FROM t WHERE k = 'after'"), 1);
}

// Success is reported only after the new file was flushed, renamed into place and
// its folder flushed: a backup "done" and then lost to a power cut is no backup.
TEST_F(BackupRestoreFilesTest, BackupAndRestoreAreOnTheDiskBeforeTheyReportSuccess)
{
    fs::create_directories(path("bak"));
    struct Case {
        const char* statement;
        std::string file; // the backup file
        std::string target; // the file made
    };
    const std::string bak = path("bak/shop20240105080309.bak");
    const Case cases[] = {
        {"BACKUP DATABASE shop TO DISK = ?", bak, bak},
        {"RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", bak, dataFile("shop")},
    };
    for (const Case& c : cases) {
        DiskStepRecorder recorder;
        Status status = run(c.statement, {c.file});
        ASSERT_TRUE(status.ok()) << c.statement << ": " << status.errorText;
        auto steps = recorder.steps();
        const std::string context = std::string(c.statement) + "\n" + testsupport::describe(steps);
        ASSERT_EQ(steps.size(), 3u) << context;
        EXPECT_EQ(steps[0].kind, DiskStep::FileFlushed) << context;
        EXPECT_EQ(steps[0].path.rfind(c.target + ".tmp-", 0), 0u) << context;
        EXPECT_EQ(steps[1], (DiskStepRecorder::Step{DiskStep::Renamed, c.target})) << context;
        EXPECT_EQ(
            steps[2], (DiskStepRecorder::Step{DiskStep::FolderFlushed, fs::path(c.target).parent_path().string()}))
            << context;
    }
}

TEST_F(BackupRestoreFilesTest, NamesTheServerCannotTellApartAreRefusedAtAttach)
{
    struct Case {
        std::string name;
        const char* error; // empty: attached
    };
    const Case cases[] = {
        {"   ", "blanks only"}, // the empty name, as the server compares text
        {" ", "blanks only"}, {"\xFF", "not GBK text"}, {"shop2\xFF", "not GBK text"},
        {"\xE5\xBA", "not GBK text"}, // a character cut short
        {"\xB5\xEA\xC6\xCC", "not GBK text"}, // GBK bytes where the server holds UTF-8
        {"店铺", ""}, {"好味'店", ""}, {" lead", ""}, // a leading blank is part of the name
    };
    int stem = 0;
    for (const Case& c : cases) {
        const std::string files = "n" + std::to_string(stem++);
        makeFiles(files);
        Status status = attach(*m_master, c.name, files);
        const Row byName{c.name};
        if (*c.error == '\0') {
            EXPECT_TRUE(status.ok()) << c.name << ": " << status.errorText;
            EXPECT_EQ(count(*m_master, "SELECT COUNT(*) FROM sysdatabases WHERE name = ?", byName), 1) << c.name;
            continue;
        }
        EXPECT_EQ(status.sqlCode(), -1) << c.name;
        EXPECT_NE(status.errorText.find(c.error), std::string::npos) << c.name << ": " << status.errorText;
        EXPECT_EQ(count(*m_master, "SELECT COUNT(*) FROM sysdatabases WHERE filename = ?", {dataFile(files)}), 0)
            << c.name;
    }
}

} // namespace
} // namespace dbserver_test
