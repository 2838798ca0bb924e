#include "terminal-manager/relay/ListFileReader.h"

#include "platform/fd/RetryOnEintr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace tavrin {

namespace {

// Cuts bytes into lines as they come, within the limit.
class LineCollector {
public:
    explicit LineCollector(const ListLimit& limit)
        : m_limit(limit)
    {
    }

    // False once the limit is reached: nothing more need be read.
    bool take(std::string_view bytes)
    {
        for (char c : bytes) {
            if (m_afterCr) {
                m_afterCr = false;
                if (c == '\n')
                    continue;
            }
            if (m_full) {
                m_file.cut = true;
                return false;
            }
            if (c == '\r' || c == '\n') {
                m_afterCr = c == '\r';
                endLine();
                continue;
            }
            m_open = true;
            if (m_line.size() >= m_limit.lineBytes) {
                m_file.cut = true;
                continue;
            }
            if (m_kept == m_limit.totalBytes) {
                m_file.cut = true;
                endLine();
                return false;
            }
            m_line += c;
            ++m_kept;
        }
        return true;
    }

    ListFile finish()
    {
        if (m_open)
            endLine();
        return std::move(m_file);
    }

private:
    void endLine()
    {
        m_file.lines.push_back(std::move(m_line));
        m_line.clear();
        m_open = false;
        m_full = m_file.lines.size() >= m_limit.lines;
    }

    const ListLimit& m_limit;
    ListFile m_file;
    std::string m_line;
    std::size_t m_kept = 0;
    bool m_open = false; // a line has begun that no line end has closed yet
    bool m_afterCr = false;
    bool m_full = false;
};

int openRegularFile(const std::string& path)
{
    // Asked first, so that nothing but a regular file is ever opened; the open itself
    // cannot wait (O_NONBLOCK) should the name have been replaced meanwhile.
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    int fd = platform::fd::retryOnEintr(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

std::optional<ListFile> ReadListFile(const std::string& path, const ListLimit& limit)
{
    int fd = openRegularFile(path);
    if (fd < 0)
        return std::nullopt;
    LineCollector lines(limit);
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = platform::fd::retryOnEintr([&] { return ::read(fd, buffer, sizeof buffer); });
        if (got < 0) {
            int error = errno;
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        if (got == 0 || !lines.take(std::string_view(buffer, static_cast<std::size_t>(got))))
            break;
    }
    ::close(fd);
    return lines.finish();
}

} // namespace tavrin
