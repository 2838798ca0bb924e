#pragma once

// Damage done to a file on purpose, as a bad sector or a careless copy does it: bytes
// overwritten in place, the file's length kept.

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// Overwrites `count` bytes at `offset` with `byte`; false when the file has fewer.
inline bool overwriteBytes(const std::string& path, long long offset, std::size_t count, char byte = 'X')
{
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string bytes(count, byte);
    const bool ok = ::pwrite(fd, bytes.data(), count, offset) == static_cast<ssize_t>(count);
    ::close(fd);
    return ok;
}

// Where `text` first stands in the file; -1 when nowhere.
inline long long offsetOf(const std::string& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = bytes.find(text);
    return at == std::string::npos ? -1 : static_cast<long long>(at);
}

} // namespace testsupport
