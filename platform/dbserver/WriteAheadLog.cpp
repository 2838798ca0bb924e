#include "platform/dbserver/WriteAheadLog.h"

#include "platform/dbserver/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace platform::dbserver {
namespace {

// The log's layout (SQLite's file format): a 32-byte header, then frames of a
// 24-byte header and one page each. Every field is a big-endian 32-bit number.
constexpr size_t kLogHeaderBytes = 32;
constexpr size_t kFrameHeaderBytes = 24;
constexpr std::uint32_t kMagicLittleEndianSums = 0x377f0682;
constexpr std::uint32_t kMagicBigEndianSums = 0x377f0683;
constexpr std::uint32_t kFormatVersion = 3007000;

std::uint32_t bigEndian32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The log's running checksum: two 32-bit sums over 32-bit words of the byte order
// the magic number names, each pair of words added as SQLite adds them.
struct Sums {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    bool operator==(const Sums&) const = default;
};

Sums addToSums(Sums sums, const unsigned char* data, size_t size, bool bigEndianWords)
{
    auto word = [bigEndianWords](const unsigned char* p) {
        return bigEndianWords
            ? bigEndian32(p)
            : (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    };
    for (size_t i = 0; i + 8 <= size; i += 8) {
        sums.first += word(data + i) + sums.second;
        sums.second += word(data + i + 4) + sums.first;
    }
    return sums;
}

Sums storedSums(const unsigned char* p) { return {bigEndian32(p), bigEndian32(p + 4)}; }

bool validPageSize(std::uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

bool writeAt(int fd, const unsigned char* bytes, size_t size, std::uint64_t offset)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool readAt(int fd, unsigned char* buffer, size_t size, std::uint64_t offset)
{
    return files::readAt(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

class OpenFile {
public:
    explicit OpenFile(const std::string& path)
    {
        do {
            m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        } while (m_fd < 0 && errno == EINTR);
    }
    ~OpenFile()
    {
        if (m_fd >= 0) {
            int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// The number of committed frames the log's index holds, from its header (two equal
// copies of 48 bytes, in the machine's byte order but for the salts, which are the
// log's): nullopt when the index cannot say (none, not initialised, another log's).
// SQLite holds its locks on the index: it is read by a child process, since closing
// a descriptor of it here would drop them.
std::optional<std::uint32_t> committedFramesInIndex(const std::string& indexPath, const unsigned char* logHeader)
{
    std::optional<std::string> start = files::readStartInChild(indexPath, 96);
    if (!start)
        return std::nullopt;
    const auto* header = reinterpret_cast<const unsigned char*>(start->data());
    if (!std::equal(header, header + 48, header + 48))
        return std::nullopt;
    std::uint32_t version;
    std::uint32_t frames;
    std::memcpy(&version, header, 4);
    std::memcpy(&frames, header + 16, 4);
    if (version != kFormatVersion || header[12] != 1 || !std::equal(header + 32, header + 40, logHeader + 16))
        return std::nullopt;
    return frames;
}

} // namespace

std::optional<WriteAheadLog> WriteAheadLog::readCommitted(const std::string& path, const std::string& indexPath)
{
    WriteAheadLog log;
    // SQLite keeps no lock on the log file itself, so a descriptor of its own may be
    // opened and closed here without disturbing the handles of this process.
    OpenFile file(path);
    if (file.fd() < 0)
        return errno == ENOENT ? std::optional(log) : std::nullopt;
    struct stat st { };
    if (::fstat(file.fd(), &st) != 0)
        return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    unsigned char header[kLogHeaderBytes];
    if (size < kLogHeaderBytes)
        return log;
    if (!readAt(file.fd(), header, sizeof header, 0))
        return std::nullopt;
    const std::uint32_t magic = bigEndian32(header);
    const bool bigEndianWords = magic == kMagicBigEndianSums;
    const std::uint32_t pageSize = bigEndian32(header + 8);
    if ((magic != kMagicLittleEndianSums && magic != kMagicBigEndianSums) || bigEndian32(header + 4) != kFormatVersion
        || !validPageSize(pageSize) || addToSums({}, header, 24, bigEndianWords) != storedSums(header + 24))
        return log;
    log.m_pageSize = pageSize;
    std::copy(header, header + sizeof header, log.m_header.begin());

    // A frame counts when its salts are the header's and its checksum continues the
    // chain; the frames up to the last commit frame of that run are the committed ones.
    std::unordered_map<std::uint32_t, std::uint64_t> committed;
    std::vector<Page> pending;
    const std::uint32_t countedFrames = committedFramesInIndex(indexPath, header).value_or(UINT32_MAX);
    std::vector<unsigned char> frame(kFrameHeaderBytes + pageSize);
    Sums sums = storedSums(header + 24);
    std::uint32_t frameNumber = 0;
    for (std::uint64_t offset = kLogHeaderBytes; offset + frame.size() <= size && ++frameNumber <= countedFrames;
         offset += frame.size()) {
        if (!readAt(file.fd(), frame.data(), frame.size(), offset))
            return std::nullopt;
        const std::uint32_t page = bigEndian32(frame.data());
        if (page == 0 || !std::equal(frame.begin() + 8, frame.begin() + 16, header + 16))
            break;
        sums = addToSums(sums, frame.data(), 8, bigEndianWords);
        sums = addToSums(sums, frame.data() + kFrameHeaderBytes, pageSize, bigEndianWords);
        if (sums != storedSums(frame.data() + 16))
            break;
        pending.push_back({page, offset});
        if (bigEndian32(frame.data() + 4) != 0) { // a commit frame: the database's size after it
            for (const Page& p : pending)
                committed[p.number] = p.offset;
            pending.clear();
        }
    }
    for (const auto& [number, offset] : committed)
        log.m_pages.push_back({number, offset});
    std::sort(log.m_pages.begin(), log.m_pages.end(), [](const Page& a, const Page& b) { return a.number < b.number; });
    return log;
}

bool WriteAheadLog::stillBeginsAsRead(int logFd) const
{
    unsigned char header[kLogHeaderBytes];
    return readAt(logFd, header, sizeof header, 0) && std::equal(m_header.begin(), m_header.end(), header);
}

WriteAheadLog::Laid WriteAheadLog::layOnto(const std::string& path, int fd) const
{
    if (m_pages.empty())
        return Laid::Done;
    OpenFile file(path);
    if (file.fd() < 0)
        return errno == ENOENT ? Laid::LogStartedAfresh : Laid::Failed;
    std::vector<unsigned char> frame(kFrameHeaderBytes + m_pageSize);
    for (const Page& page : m_pages) {
        if (!readAt(file.fd(), frame.data(), frame.size(), page.offset))
            return stillBeginsAsRead(file.fd()) ? Laid::Failed : Laid::LogStartedAfresh;
        // A frame overwritten since carries the salts of the log's new start.
        if (bigEndian32(frame.data()) != page.number
            || !std::equal(frame.begin() + 8, frame.begin() + 16, m_header.begin() + 16))
            return Laid::LogStartedAfresh;
        if (!writeAt(fd, frame.data() + kFrameHeaderBytes, m_pageSize, std::uint64_t{page.number - 1} * m_pageSize))
            return Laid::Failed;
    }
    // A new start rewrites the header before any frame: a header as read means that
    // no frame read above had been overwritten.
    return stillBeginsAsRead(file.fd()) ? Laid::Done : Laid::LogStartedAfresh;
}

} // namespace platform::dbserver
