#include "platform/dbserver/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform::dbserver {

std::optional<FileLock> FileLock::acquire(const std::string& path, Mode mode, Failure& failure)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        failure = errno == ENOENT ? Failure::Missing : Failure::Other;
        return std::nullopt;
    }
    FileLock lock(fd);
    int operation = (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        failure = errno == EWOULDBLOCK ? Failure::InUse : Failure::Other;
        return std::nullopt;
    }
    failure = Failure::None;
    return lock;
}

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

std::optional<std::string> FileLock::read(size_t maxBytes) const
{
    std::string bytes(maxBytes, '\0');
    size_t total = 0;
    while (total < maxBytes) {
        ssize_t n = ::pread(m_fd, bytes.data() + total, maxBytes - total, static_cast<off_t>(total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
    }
    bytes.resize(total);
    return bytes;
}

} // namespace platform::dbserver
