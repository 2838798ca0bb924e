#include "platform/dbserver/FileLock.h"

#include "platform/dbserver/Files.h"
#include "platform/fd/RetryOnEintr.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform::dbserver {

std::optional<FileLock> FileLock::acquire(const std::string& path, Mode mode, Failure& failure)
{
    int fd = platform::fd::retryOnEintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) {
        failure = errno == ENOENT ? Failure::Missing : Failure::Other;
        return std::nullopt;
    }
    FileLock lock(fd);
    int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int rc = platform::fd::retryOnEintr([&] { return ::flock(fd, operation); });
    if (rc < 0) {
        failure = errno == EWOULDBLOCK ? Failure::InUse : Failure::Other;
        return std::nullopt;
    }
    failure = Failure::None;
    return lock;
}

std::optional<std::string> FileLock::read(size_t maxBytes) const
{
    std::string bytes(maxBytes, '\0');
    ssize_t total = files::readAt(m_fd.get(), bytes.data(), maxBytes, 0);
    if (total < 0)
        return std::nullopt;
    bytes.resize(static_cast<size_t>(total));
    return bytes;
}

} // namespace platform::dbserver
