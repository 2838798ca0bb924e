#include "platform/dbserver/Files.h"

#include "platform/fs/AtomicFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform::dbserver::files {
namespace {

int openRetrying(const char* path, int flags)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A clone shares the source's blocks where the file system offers it (btrfs, xfs);
// copy_file_range keeps the bytes inside the kernel elsewhere, a piece at a time,
// each piece's writeback started as soon as it is copied: the copy and the disk's
// writing then overlap, and the fsync that follows finds little left to wait for.
// Async-signal-safe (system calls only), for the copy in a child.
bool copyInKernel(int in, int out)
{
    if (::ioctl(out, FICLONE, in) == 0)
        return true;
    constexpr size_t kPiece = 8 << 20;
    off_t written = 0;
    while (true) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kPiece, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        // Only a head start: the caller's fsync is what makes the copy durable.
        ::sync_file_range(out, written, n, SYNC_FILE_RANGE_WRITE);
        written += n;
    }
}

bool copyDescriptors(int in, int out)
{
    if (copyInKernel(in, out))
        return true;
    if (::lseek(in, 0, SEEK_SET) < 0 || ::lseek(out, 0, SEEK_SET) < 0 || ::ftruncate(out, 0) < 0)
        return false;
    static thread_local char buffer[1 << 20];
    while (true) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!platform::fs::writeAll(out, std::string_view(buffer, static_cast<size_t>(n))))
            return false;
    }
}

} // namespace

bool copyContents(const std::string& source, const std::string& destination)
{
    int in = openRetrying(source.c_str(), O_RDONLY);
    if (in < 0)
        return false;
    int out = openRetrying(destination.c_str(), O_WRONLY | O_TRUNC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = copyDescriptors(in, out);
    ok = (::close(out) == 0) && ok;
    ::close(in);
    return ok;
}

bool copyContentsInChild(const std::string& source, const std::string& destination)
{
    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        int out = ::open(destination.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ::_exit(in >= 0 && out >= 0 && copyInKernel(in, out) ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool setJournalFormat(const std::string& path, JournalFormat format)
{
    int fd = openRetrying(path.c_str(), O_RDWR);
    if (fd < 0)
        return false;
    const char bytes[2] = {static_cast<char>(format), static_cast<char>(format)};
    bool ok = ::pwrite(fd, bytes, 2, 18) == 2;
    ok = (::close(fd) == 0) && ok;
    return ok;
}

std::string absolutePath(const std::string& path)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    auto canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal().string() : canonical.string();
}

std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string errnoText() { return std::strerror(errno); }

} // namespace platform::dbserver::files
