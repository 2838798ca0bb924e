#include "platform/fs/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool syncDescriptorOf(const std::string& path, int flags)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void syncFolderOf(const std::string& path) { syncDescriptorOf(splitPath(path).folder, O_RDONLY | O_DIRECTORY); }

// "<name>.tmp-<pid>-XXXXXX" -> pid; 0 when the entry is not a temporary of `name`.
pid_t writerOf(std::string_view entry, std::string_view name)
{
    if (entry.size() <= name.size() + kTemporaryInfix.size() || entry.substr(0, name.size()) != name
        || entry.substr(name.size(), kTemporaryInfix.size()) != kTemporaryInfix)
        return 0;
    std::string_view rest = entry.substr(name.size() + kTemporaryInfix.size());
    size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 6)
        return 0;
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
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

void removeStaleTemporaries(const std::string& target)
{
    SplitPath split = splitPath(target);
    DIR* folder = ::opendir(split.folder.c_str());
    if (!folder)
        return;
    pid_t self = ::getpid();
    while (dirent* entry = ::readdir(folder)) {
        pid_t writer = writerOf(entry->d_name, split.name);
        if (writer > 0 && writer != self && processGone(writer))
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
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
    ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        removeKeepingErrno(temporary);
        return false;
    }
    if (flush == Flush::FileAndFolder)
        syncFolderOf(path);
    return true;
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
    bool ok = (flush == Flush::None || syncDescriptorOf(temporary, O_RDONLY))
        && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        removeKeepingErrno(temporary);
        return false;
    }
    if (flush == Flush::FileAndFolder)
        syncFolderOf(target);
    return true;
}

} // namespace platform::fs
