#include "platform/dbserver/EarlyFlush.h"

#include "platform/fd/RetryOnEintr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace platform::dbserver {

EarlyFlush::EarlyFlush(const std::string& path)
{
    m_fd = platform::fd::retryOnEintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
    if (m_fd < 0)
        return;
    try {
        m_thread = std::thread([fd = m_fd] { ::fdatasync(fd); });
    } catch (const std::system_error&) {
        // Without a thread the writer's own flush does it all.
    }
}

EarlyFlush::~EarlyFlush()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform::dbserver
