#include "platform/fs/AtomicFile.h"

#include "platform/fd/RetryOnEintr.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace platform::fs {
namespace {

constexpr std::string_view kTemporaryInfix = ".tmp-";

// The process's umask, read without changing it: setting and restoring it would
// briefly widen every file that another thread creates meanwhile.
mode_t processUmask()
{
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
}

struct SplitPath {
    std::string folder; // "." when the path names none
    std::string name;
};

SplitPath splitPath(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::atomic<DiskStepObserver*> g_observer{nullptr};

void report(DiskStep step, const std::string& path)
{
    if (DiskStepObserver* observer = g_observer.load(std::memory_order_acquire))
        observer->step(step, path);
}

bool syncDescriptorOf(const std::string& path, int flags)
{
    int fd = platform::fd::retryOnEintr([&] { return ::open(path.c_str(), flags | O_CLOEXEC); });
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFile(const std::string& path)
{
    if (!syncDescriptorOf(path, O_RDONLY))
        return false;
    report(DiskStep::FileFlushed, path);
    return true;
}

bool syncFolder(const std::string& folder)
{
    if (!syncDescriptorOf(folder, O_RDONLY | O_DIRECTORY))
        return false;
    report(DiskStep::FolderFlushed, folder);
    return true;
}

bool renameOnto(const std::string& temporary, const std::string& target)
{
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return false;
    report(DiskStep::Renamed, target);
    return true;
}

// After the rename: the folder flushed as the policy asks. A folder that will not
// flush fails a FileAndFolder write (whose caller promises the file is on disk),
// while the File policy's flush of a new name is the best it can do.
bool finishRename(const std::string& target, Flush flush, bool newName)
{
    if (flush == Flush::FileAndFolder)
        return syncFolder(splitPath(target).folder);
    if (newName)
        syncFolder(splitPath(target).folder);
    return true;
}

// Keeps errno: a writer asks after its write, whose failure errno tells.
bool nameTaken(const std::string& path)
{
    const int saved = errno;
    struct stat st { };
    const bool taken = ::lstat(path.c_str(), &st) == 0;
    errno = saved;
    return taken;
}

// What an SQLite handle on a temporary (the server marking a backup copy) leaves
// beside it when its writer dies or fails before the handle could tidy up.
constexpr std::string_view kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

std::string_view withoutCompanionSuffix(std::string_view entry)
{
    for (std::string_view suffix : kCompanionSuffixes) {
        if (entry.size() > suffix.size() && entry.substr(entry.size() - suffix.size()) == suffix)
            return entry.substr(0, entry.size() - suffix.size());
    }
    return entry;
}

// "<target>.tmp-<pid>-XXXXXX", for any non-empty target, and the SQLite companions
// of such a file -> pid; 0 when the entry is not a temporary of this naming.
pid_t writerOf(std::string_view entry)
{
    entry = withoutCompanionSuffix(entry);
    size_t infix = entry.rfind(kTemporaryInfix);
    if (infix == 0 || infix == std::string_view::npos)
        return 0;
    std::string_view rest = entry.substr(infix + kTemporaryInfix.size());
    size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 6)
        return 0;
    for (char c : rest.substr(dash + 1)) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return 0;
    }
    pid_t pid = 0;
    for (char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9' || pid > 100000000)
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A new temporary file beside `target`, opened for writing; -1 on failure.
int openTemporary(const std::string& target, std::string& temporary)
{
    removeStaleTemporaries(target);
    temporary = target + std::string(kTemporaryInfix) + std::to_string(::getpid()) + "-XXXXXX";
    return ::mkostemp(temporary.data(), O_CLOEXEC);
}

void removeKeepingErrno(const std::string& path)
{
    int saved = errno;
    ::unlink(path.c_str());
    errno = saved;
}

} // namespace

bool writeAll(int fd, std::string_view bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n
            = platform::fd::retryOnEintr([&] { return ::write(fd, bytes.data() + written, bytes.size() - written); });
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

void removeStaleTemporaries(const std::string& target)
{
    int saved = errno;
    DIR* folder = ::opendir(splitPath(target).folder.c_str());
    if (!folder) {
        errno = saved;
        return;
    }
    const pid_t self = ::getpid();
    const uid_t user = ::geteuid();
    while (dirent* entry = ::readdir(folder)) {
        pid_t writer = writerOf(entry->d_name);
        if (writer <= 0 || writer == self || !processGone(writer))
            continue;
        // Only this user's own files: in a shared folder another account's
        // leftovers are its own to tidy.
        struct stat st { };
        if (::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == user)
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
    errno = saved;
}

bool flushFolderOf(const std::string& path) { return syncFolder(splitPath(path).folder); }

void observeDiskSteps(DiskStepObserver* observer) { g_observer.store(observer, std::memory_order_release); }

bool takeOwnerAndMode(const std::string& temporary, const std::string& model)
{
    struct stat want { };
    if (::stat(model.c_str(), &want) != 0)
        return false;
    int fd = platform::fd::retryOnEintr([&] { return ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); });
    if (fd < 0)
        return false;
    struct stat have { };
    // Owner and group first: changing them clears the set-id bits that fchmod then sets.
    bool ok = ::fstat(fd, &have) == 0
        && ((have.st_uid == want.st_uid && have.st_gid == want.st_gid) || ::fchown(fd, want.st_uid, want.st_gid) == 0)
        && ::fchmod(fd, want.st_mode & 07777) == 0;
    int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

bool replaceFileContents(
    const std::string& path, std::string_view bytes, Flush flush, unsigned newFileMode, ExistingMode existing)
{
    struct stat st { };
    bool keep = existing == ExistingMode::Keep && ::stat(path.c_str(), &st) == 0;
    mode_t mode = keep ? (st.st_mode & 07777) : (static_cast<mode_t>(newFileMode) & ~processUmask());
    // mkostemp makes the file 0600 before a byte is in it; fchmod then widens it
    // where wanted, so a file meant for its owner is never readable by others.
    std::string temporary;
    int fd = openTemporary(path, temporary);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && (flush == Flush::None || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    if (ok && flush != Flush::None)
        report(DiskStep::FileFlushed, temporary);
    const bool newName = flush == Flush::File && !nameTaken(path);
    ok = ok && renameOnto(temporary, path);
    if (!ok) {
        removeKeepingErrno(temporary);
        return false;
    }
    return finishRename(path, flush, newName);
}

std::string createTemporaryBeside(const std::string& target)
{
    std::string temporary;
    int fd = openTemporary(target, temporary);
    if (fd < 0)
        return {};
    ::close(fd);
    return temporary;
}

bool commitTemporary(const std::string& temporary, const std::string& target, Flush flush)
{
    const bool newName = flush == Flush::File && !nameTaken(target);
    bool ok = (flush == Flush::None || syncFile(temporary)) && renameOnto(temporary, target);
    if (!ok) {
        removeKeepingErrno(temporary);
        return false;
    }
    return finishRename(target, flush, newName);
}

} // namespace platform::fs
