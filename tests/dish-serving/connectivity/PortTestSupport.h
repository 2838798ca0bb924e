#pragma once

// What the port-object tests share: a pty whose master the test plays, a map folder
// that names it COM3, and owners that record the arrivals posted to them.

#include "dish-serving/connectivity/uo_pbcomm.h"

#include "TempFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>

namespace porttest {

// The far side of a pseudo-terminal: the test holds the master, the port object opens
// the slave by the name COM3 through serial-ports.map in `folder`.
class Pty {
public:
    Pty()
    {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0)
            path = ::ttyname(slave);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty()
    {
        closeMaster();
        if (slave >= 0)
            ::close(slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void write(const std::string& bytes) const
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else {
                pollfd p{master, POLLOUT, 0};
                ::poll(&p, 1, 1000);
            }
        }
    }
    // Reads until `count` bytes came or nothing came for 10 s.
    std::string read(std::size_t count) const
    {
        std::string got;
        char buffer[4096];
        while (got.size() < count) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                break;
            ssize_t n = ::read(master, buffer, std::min(sizeof buffer, count - got.size()));
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    int master = -1;
    int slave = -1;
    std::string path;
};

inline void mapPort(const testsupport::TempFolder& folder, const std::string& name, const std::string& device)
{
    std::ofstream(folder / "serial-ports.map", std::ios::app) << name << "=" << device << "\n";
}

// Counts the posts; a waiter blocks until enough came (or 10 s passed).
class RecordingOwner : public quillet::PortOwner {
public:
    void postReceived() override
    {
        std::lock_guard lock(m_mutex);
        ++m_posts;
        m_changed.notify_all();
    }
    int posts() const
    {
        std::lock_guard lock(m_mutex);
        return m_posts;
    }
    bool waitForPosts(int count) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_posts >= count; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    int m_posts = 0;
};

} // namespace porttest
