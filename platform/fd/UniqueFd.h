#pragma once

// Sole owner of an open file descriptor: closes it once, when the owner goes, and
// hands it on when moved. For the classes whose whole state is one descriptor (a
// held lock, a socket), so none of them repeats the close-and-move bookkeeping.
//
// Threads: an owner is used by one thread at a time; hand a descriptor to another
// thread by moving its owner.

#include <unistd.h>

#include <utility>

namespace platform::fd {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd)
    {
    }
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }

private:
    // close is not retried on EINTR: on Linux the descriptor is gone either way.
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
};

} // namespace platform::fd
