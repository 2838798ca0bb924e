#include "terminal-manager/polling/ThreadMessageQueue.h"

#include "platform/clock/Clock.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace tavrin {

ThreadMessageQueue::ThreadMessageQueue(platform::clock::Clock& clock)
    : m_clock(clock)
    , m_quitFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

ThreadMessageQueue::~ThreadMessageQueue()
{
    if (m_quitFd >= 0)
        ::close(m_quitFd);
}

void ThreadMessageQueue::post(const ThreadMessage& message)
{
    {
        std::lock_guard guard(m_mutex);
        m_messages.push_back(message);
    }
    m_changed.notify_all();
}

std::size_t ThreadMessageQueue::drain()
{
    std::lock_guard guard(m_mutex);
    std::size_t dropped = m_messages.size();
    m_messages.clear();
    return dropped;
}

bool ThreadMessageQueue::findInRange(std::uint32_t first, std::uint32_t last, ThreadMessage& out)
{
    for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
        if (it->message >= first && it->message <= last) {
            out = *it;
            m_messages.erase(it);
            return true;
        }
    }
    return false;
}

TakeResult ThreadMessageQueue::takeFirstInRange(std::uint32_t first, std::uint32_t last, double deadlineMs)
{
    std::unique_lock lock(m_mutex);
    TakeResult result;
    bool found = false;
    auto ready = [&] {
        if (m_quit)
            return true;
        found = findInRange(first, last, result.message);
        return found;
    };
    m_clock.waitUntil(m_changed, lock, deadlineMs, ready);
    if (found)
        result.status = TakeStatus::Taken;
    else if (m_quit)
        result.status = TakeStatus::Quit;
    else
        result.status = TakeStatus::TimedOut;
    return result;
}

void ThreadMessageQueue::quit()
{
    {
        std::lock_guard guard(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_quitFd >= 0) {
        std::uint64_t one = 1;
        // Nonblocking: the counter only fills after 2^64 - 2 quits, and one is enough.
        [[maybe_unused]] ssize_t written = ::write(m_quitFd, &one, sizeof one);
    }
}

void ThreadMessageQueue::sleepUnlessQuit(double ms)
{
    std::unique_lock lock(m_mutex);
    m_clock.waitUntil(m_changed, lock, m_clock.nowMs() + ms, [this] { return m_quit; });
}

bool ThreadMessageQueue::quitPosted() const
{
    std::lock_guard guard(m_mutex);
    return m_quit;
}

std::size_t ThreadMessageQueue::size() const
{
    std::lock_guard guard(m_mutex);
    return m_messages.size();
}

} // namespace tavrin
