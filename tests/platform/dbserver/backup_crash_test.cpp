// A backup killed half-way (kill -9) leaves the database and the older backup of
// the same name as they were, and its temporary file goes with the next backup
// into the folder, whatever that one's name.

#include "tests/platform/dbserver/DbServerFixture.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace dbserver_test {
namespace {

std::string contents(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Blocks until an event of the watches (a creation, a change) happens to a file whose
// name holds `part`, or the deadline passes.
bool waitForEvent(int inotifyFd, const std::string& part, int timeoutMs)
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
    bool started = waitForEvent(inotifyFd, ".tmp-", 10000);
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

// The child process of `parent`, found among every process; -1 when it has none.
pid_t childOf(pid_t parent)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // "pid (command) state ppid ...": the command may hold blanks and parentheses.
        const std::string stat = testsupport::readFile(entry.path().string() + "/stat");
        const size_t end = stat.rfind(')');
        int ppid = 0;
        if (end != std::string::npos && std::sscanf(stat.c_str() + end + 1, " %*c %d", &ppid) == 1 && ppid == parent)
            return static_cast<pid_t>(std::stol(name));
    }
    return -1;
}

// What became of the copy of a backup killed while its child process copied:
// "killed" when the child died with it, "copying on" when it outlived it, or why the
// copy was not caught at work.
std::string copyChildAfterTheBackupIsKilled(const std::string& bak, const std::string& folder)
{
    int inotifyFd = ::inotify_init1(IN_CLOEXEC);
    if (inotifyFd < 0 || ::inotify_add_watch(inotifyFd, folder.c_str(), IN_MODIFY) < 0)
        return "no inotify";
    pid_t backup = ::fork();
    if (backup == 0) {
        ::setpgid(0, 0);
        Status connected;
        auto connection = Connection::connect({Instance::serverName(kInstance), "sa", kPassword, "Master"}, connected);
        if (!connection)
            ::_exit(1);
        connection->setAutoCommit(true);
        connection->execute("BACKUP DATABASE big TO DISK = ?", {bak});
        ::_exit(0);
    }
    ::setpgid(backup, backup);
    // The first bytes the child writes into the backup's temporary: it is at work.
    // Stopped with its parent at once, it cannot finish before the parent is killed.
    const bool writing = waitForEvent(inotifyFd, ".tmp-", 20000);
    ::kill(-backup, SIGSTOP);
    ::close(inotifyFd);
    const pid_t copy = childOf(backup);
    ::kill(backup, SIGKILL);
    int status = 0;
    ::waitpid(backup, &status, 0);
    if (!writing || copy < 0)
        return "the copy was not caught at work";
    // This process is the orphan's parent now (a subreaper): it collects it.
    for (int waited = 0; waited < 1000; ++waited) {
        if (::waitpid(copy, &status, WNOHANG) == copy)
            return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? "killed" : "ended otherwise";
        ::usleep(10000);
    }
    ::kill(copy, SIGKILL);
    ::waitpid(copy, &status, 0);
    return "copying on";
}

// A backup killed with kill -9 while its child process copies the data file takes the
// copy with it: the child dies with its parent, rather than copying to the end.
TEST_F(BackupCrashTest, TheCopyOfAKilledBackupDiesWithIt)
{
    makeFiles("big", "CREATE TABLE big (id INTEGER PRIMARY KEY, payload BLOB);");
    {
        auto connection = master();
        ASSERT_TRUE(attach(*connection, "big", "big").ok());
        auto big = connect("big");
        // 200 MB: long enough a copy to be caught at work.
        ASSERT_TRUE(big->execute("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200) "
                                 "INSERT INTO big SELECT x, zeroblob(1 << 20) FROM c")
                        .ok());
        ASSERT_TRUE(big->commit().ok());
    }
    fs::create_directories(path("bak"));
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string outcome;
    for (int attempt = 0; attempt < 5; ++attempt) {
        outcome = copyChildAfterTheBackupIsKilled(path("bak/big.bak"), path("bak"));
        if (outcome != "the copy was not caught at work")
            break;
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(outcome, "killed");
}

} // namespace
} // namespace dbserver_test
