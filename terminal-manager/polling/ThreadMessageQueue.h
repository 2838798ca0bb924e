#pragma once

// The polling thread's own message queue, standing in for a thread's message queue:
// the main thread posts the host's notifications into it, the receive step drops what
// arrives outside a wait, and the relay's waits take the first message of a range
// before a deadline. A quit ends every wait at once and stays in force, so a thread
// that is being stopped never blocks on the queue again.
//
// It is not a general event bus: it carries small fixed messages, nothing owned.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace platform::clock {
class Clock;
}

namespace tavrin {

struct ThreadMessage {
    std::uint32_t message = 0;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
};

enum class TakeStatus { Taken, TimedOut, Quit };

struct TakeResult {
    TakeStatus status = TakeStatus::TimedOut;
    ThreadMessage message;
};

class ThreadMessageQueue {
public:
    explicit ThreadMessageQueue(platform::clock::Clock& clock);
    ~ThreadMessageQueue();
    ThreadMessageQueue(const ThreadMessageQueue&) = delete;
    ThreadMessageQueue& operator=(const ThreadMessageQueue&) = delete;

    void post(const ThreadMessage& message);
    // Removes every waiting message; returns how many were dropped. A quit stays.
    std::size_t drain();
    // Removes and returns the oldest message whose number lies in [first, last],
    // waiting until deadlineMs on the queue's clock. Messages outside the range stay.
    TakeResult takeFirstInRange(std::uint32_t first, std::uint32_t last, double deadlineMs);
    void quit();
    bool quitPosted() const;
    // A descriptor that turns readable once quit() has been called, for a poll()
    // over other descriptors that a quit must end at once; -1 if none could be made.
    int quitDescriptor() const { return m_quitFd; }
    // Sleeps ms on the queue's clock, or less when a quit comes (none at all when
    // one is in force already).
    void sleepUnlessQuit(double ms);
    std::size_t size() const;

private:
    bool findInRange(std::uint32_t first, std::uint32_t last, ThreadMessage& out);

    platform::clock::Clock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ThreadMessage> m_messages;
    bool m_quit = false;
    int m_quitFd = -1;
};

} // namespace tavrin
