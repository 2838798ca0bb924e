#include "platform/dbserver/Files.h"

#include "platform/fd/RetryOnEintr.h"
#include "platform/fs/AtomicFile.h"
#include "platform/fs/WholeFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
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
    return platform::fd::retryOnEintr([&] { return ::open(path, flags | O_CLOEXEC); });
}

enum class KernelCopy { Copied, NotOffered, Failed };

// Errors by which the kernel says it will not copy between these two files (another
// file system, on most kernels), rather than that the copy failed.
bool notOffered(int error) { return error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS; }

// A clone shares the source's blocks where the file system offers it (btrfs, xfs);
// copy_file_range keeps the bytes inside the kernel elsewhere, a piece at a time,
// each piece's writeback started as soon as it is copied: the copy and the disk's
// writing then overlap, and the fsync that follows finds little left to wait for.
// NotOffered, with nothing copied, between files the kernel will not copy (a backup
// onto a USB stick: another file system). Async-signal-safe (system calls only), for
// the copy in a child.
KernelCopy copyInKernel(int in, int out)
{
    if (::ioctl(out, FICLONE, in) == 0)
        return KernelCopy::Copied;
    constexpr size_t kPiece = 8 << 20;
    off_t written = 0;
    while (true) {
        ssize_t n = platform::fd::retryOnEintr([&] { return ::copy_file_range(in, nullptr, out, nullptr, kPiece, 0); });
        if (n < 0)
            return written == 0 && notOffered(errno) ? KernelCopy::NotOffered : KernelCopy::Failed;
        if (n == 0)
            return KernelCopy::Copied;
        // Only a head start: the caller's fsync is what makes the copy durable.
        ::sync_file_range(out, written, n, SYNC_FILE_RANGE_WRITE);
        written += n;
    }
}

// The kernel's copy, else reads and writes through a buffer of this thread's.
// Async-signal-safe as well.
bool copyDescriptors(int in, int out)
{
    switch (copyInKernel(in, out)) {
    case KernelCopy::Copied:
        return true;
    case KernelCopy::Failed:
        return false;
    case KernelCopy::NotOffered:
        break;
    }
    static thread_local char buffer[1 << 20];
    return platform::fs::readToEnd(
        in, buffer, [out](std::string_view piece) { return platform::fs::writeAll(out, piece); });
}

} // namespace

ssize_t readAt(int fd, void* buffer, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = platform::fd::retryOnEintr([&] {
            return ::pread(fd, static_cast<char*>(buffer) + done, size - done, offset + static_cast<off_t>(done));
        });
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool copyContents(const std::string& source, const std::string& destination)
{
    int in = openRetrying(source.c_str(), O_RDONLY);
    if (in < 0)
        return false;
    int out = openRetrying(destination.c_str(), O_WRONLY | O_TRUNC);
    if (out < 0) {
        int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    bool ok = copyDescriptors(in, out);
    int saved = errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    ::close(in);
    errno = saved;
    return ok;
}

bool copyContentsInChild(const std::string& source, const std::string& destination)
{
    const pid_t parent = ::getpid();
    pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Only async-signal-safe calls from here on. The copy ends with the process
        // that waits for it (a backup killed with kill -9 leaves no copy running on):
        // the kernel kills it when its parent goes, and a parent gone before that was
        // asked for has left it to another already. The exit status is the errno of
        // the failing step, so the parent can tell a full disk from a bad file.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(ECHILD);
        int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        int out = in < 0 ? -1 : ::open(destination.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        bool copied = out >= 0 && copyDescriptors(in, out);
        int error = errno;
        if (copied && ::close(out) != 0) {
            copied = false;
            error = errno;
        }
        ::_exit(copied ? 0 : (error > 0 && error < 256 ? error : EIO));
    }
    int status = 0;
    if (platform::fd::retryOnEintr([&] { return ::waitpid(child, &status, 0); }) < 0)
        return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    errno = WIFEXITED(status) ? WEXITSTATUS(status) : EINTR;
    return false;
}

void removeTemporary(const std::string& temporary)
{
    int saved = errno;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        ::unlink((temporary + suffix).c_str());
    errno = saved;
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
