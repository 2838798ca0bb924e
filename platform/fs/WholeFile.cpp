#include "platform/fs/WholeFile.h"

#include "platform/fd/RetryOnEintr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::fs {
namespace {

int openForReading(const std::string& path)
{
    return platform::fd::retryOnEintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
}

} // namespace

bool appendToEnd(int fd, std::string& bytes)
{
    char buffer[1 << 16];
    return readToEnd(fd, buffer, [&](std::string_view piece) {
        bytes.append(piece);
        return true;
    });
}

std::optional<std::string> readWholeFile(const std::string& path)
{
    int fd = openForReading(path);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    struct stat st { };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    bool complete = appendToEnd(fd, bytes);
    int readError = errno;
    ::close(fd);
    if (!complete) {
        errno = readError;
        return std::nullopt;
    }
    return bytes;
}

} // namespace platform::fs
