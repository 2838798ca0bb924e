#include "platform/dbserver/BackupChecksum.h"

#include "platform/dbserver/ContentChecksum.h"
#include "platform/dbserver/DiskFault.h"
#include "platform/dbserver/Files.h"
#include "platform/fd/RetryOnEintr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace platform::dbserver::backupchecksum {
namespace {

constexpr std::size_t kCharacters = 16;

class Descriptor {
public:
    Descriptor(const std::string& path, int flags)
        : m_fd(platform::fd::retryOnEintr([&] { return ::open(path.c_str(), flags | O_CLOEXEC); }))
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now, for a writer that must see the close succeed.
    bool close()
    {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd = -1;
};

// The file offset of the characters on their page, when they stand there exactly once.
std::optional<off_t> locate(int fd, const Place& place)
{
    if (place.characters.size() != kCharacters || place.rootPage < 1 || place.pageSize < 512 || place.pageSize > 65536)
        return std::nullopt;
    const off_t pageStart = static_cast<off_t>((place.rootPage - 1) * place.pageSize);
    std::string page(static_cast<std::size_t>(place.pageSize), '\0');
    if (files::readAt(fd, page.data(), page.size(), pageStart) != static_cast<ssize_t>(page.size()))
        return std::nullopt;
    const std::size_t at = page.find(place.characters);
    if (at == std::string::npos || page.find(place.characters, at + 1) != std::string::npos)
        return std::nullopt;
    return pageStart + static_cast<off_t>(at);
}

// The checksum of the whole file with the characters at `excluded` read as zero bytes.
std::optional<std::uint64_t> checksumOf(int fd, off_t excluded)
{
    ContentChecksum sum;
    std::vector<char> buffer(1 << 20);
    for (off_t offset = 0;; offset += static_cast<off_t>(buffer.size())) {
        ssize_t n = files::readAt(fd, buffer.data(), buffer.size(), offset);
        if (n < 0)
            return std::nullopt;
        const off_t end = offset + n;
        if (excluded < end && excluded + static_cast<off_t>(kCharacters) > offset) {
            const off_t from = std::max(excluded, offset);
            const off_t to = std::min(excluded + static_cast<off_t>(kCharacters), end);
            std::memset(buffer.data() + (from - offset), 0, static_cast<std::size_t>(to - from));
        }
        sum.add(buffer.data(), static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < buffer.size())
            return sum.value();
    }
}

} // namespace

bool seal(const std::string& path, const Place& place, std::string& error)
{
    Descriptor file(path, O_RDWR);
    std::optional<off_t> at = file.get() < 0 ? std::nullopt : locate(file.get(), place);
    std::optional<std::uint64_t> sum = at ? checksumOf(file.get(), *at) : std::nullopt;
    if (!sum) {
        error = file.get() < 0 ? disk::reasonFor(errno, path) : "the checksum cannot be written into '" + path + "'";
        return false;
    }
    const std::string text = ContentChecksum::hex(*sum);
    if (::pwrite(file.get(), text.data(), text.size(), *at) != static_cast<ssize_t>(text.size()) || !file.close()) {
        error = disk::reasonFor(errno, path);
        return false;
    }
    return true;
}

bool matches(const std::string& path, const Place& place, std::string& error)
{
    Descriptor file(path, O_RDONLY);
    if (file.get() < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::optional<off_t> at = locate(file.get(), place);
    if (!at) {
        error = "its checksum is not where its mark says";
        return false;
    }
    std::optional<std::uint64_t> sum = checksumOf(file.get(), *at);
    if (!sum) {
        error = std::strerror(errno);
        return false;
    }
    if (ContentChecksum::hex(*sum) != place.characters) {
        error = "its content does not match the checksum it was written with";
        return false;
    }
    return true;
}

} // namespace platform::dbserver::backupchecksum
