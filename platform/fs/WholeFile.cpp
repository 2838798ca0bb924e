#include "platform/fs/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::fs {
namespace {

int openForReading(const std::string& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool appendRest(int fd, std::string& bytes)
{
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

std::optional<std::string> readWholeFile(const std::string& path)
{
    int fd = openForReading(path);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    struct stat st { };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    bool complete = appendRest(fd, bytes);
    int readError = errno;
    ::close(fd);
    if (!complete) {
        errno = readError;
        return std::nullopt;
    }
    return bytes;
}

} // namespace platform::fs
