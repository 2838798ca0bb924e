// A backup killed half-way (kill -9) leaves the database and the older backup of
// the same name as they were, and its temporary file goes with the next backup
// into the folder, whatever that one's name.

#include "tests/platform/dbserver/DbServerFixture.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

namespace dbserver_test {
namespace {

std::string contents(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Blocks until a file whose name holds `part` is created in `folder`, or the deadline passes.
bool waitForCreation(int inotifyFd, const std::string& part, int timeoutMs)
{
    char buffer[4096] __attribute__((aligned(__alignof__(struct inotify_event))));
    pollfd pfd{inotifyFd, POLLIN, 0};
    while (::poll(&pfd, 1, timeoutMs) > 0) {
        ssize_t n = ::read(inotifyFd, buffer, sizeof buffer);
        for (char* p = buffer; n > 0 && p < buffer + n;) {
            auto* event = reinterpret_cast<inotify_event*>(p);
            if (event->len > 0 && std::string(event->name).find(part) != std::string::npos)
                return true;
            p += sizeof(inotify_event) + event->len;
        }
    }
    return false;
}

using BackupCrashTest = DbServerFixture;

TEST_F(BackupCrashTest, KilledBackupLeavesDatabaseAndOlderBackupIntact)
{
    makeFiles("big", "CREATE TABLE big (id INTEGER PRIMARY KEY, payload BLOB);");
    {
        auto connection = master();
        ASSERT_TRUE(attach(*connection, "big", "big").ok());
        auto big = connect("big");
        ASSERT_TRUE(big->execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40000) "
                                 "INSERT INTO big SELECT x, randomblob(1000) FROM c")
                        .ok());
        ASSERT_TRUE(big->commit().ok());
    }
    fs::create_directories(path("bak"));
    std::string bak = path("bak/big.bak");
    {
        auto connection = master();
        connection->setAutoCommit(true);
        ASSERT_TRUE(connection->execute("BACKUP DATABASE big TO DISK = ?", {bak}).ok());
    }
    std::string older = contents(bak);

    int inotifyFd = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotifyFd, 0);
    ASSERT_GE(::inotify_add_watch(inotifyFd, path("bak").c_str(), IN_CREATE), 0);
    pid_t child = ::fork();
    if (child == 0) {
        auto connection = master();
        connection->setAutoCommit(true);
        connection->execute("BACKUP DATABASE big TO DISK = ?", {bak});
        ::_exit(0);
    }
    bool started = waitForCreation(inotifyFd, ".tmp-", 10000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(inotifyFd);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the backup ended before it was killed";

    EXPECT_EQ(contents(bak), older);
    auto big = connect("big");
    ASSERT_TRUE(big);
    EXPECT_EQ(count(*big, "SELECT COUNT(*) FROM big"), 40000);
    Row row;
    ASSERT_TRUE(big->selectOne("PRAGMA integrity_check", {}, row).ok());
    EXPECT_EQ(toText(row[0]), "ok");
    // The old backup still restores.
    big.reset();
    auto connection = master();
    connection->setAutoCommit(true);
    EXPECT_TRUE(connection->execute("RESTORE DATABASE big FROM DISK = ? WITH RECOVERY", {bak}).ok());

    // The killed backup's temporary file goes with the next backup into the folder,
    // though that one has a name of its own (a later stamp).
    auto temporaries = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(path("bak")))
            n += entry.path().filename().string().find(".tmp-") != std::string::npos;
        return n;
    };
    EXPECT_EQ(temporaries(), 1);
    ASSERT_TRUE(connection->execute("BACKUP DATABASE big TO DISK = ?", {path("bak/big20240105080310.bak")}).ok());
    EXPECT_EQ(temporaries(), 0);
}

} // namespace
} // namespace dbserver_test
