#pragma once

// What the port-object tests share: a pty whose master the test plays, a map folder
// that names it COM3, and owners that record the arrivals posted to them.

#include "dish-serving/connectivity/uo_pbcomm.h"

#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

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

// An owner with a queue of its own: the poller's posts wait there until the test
// drains them on its thread, which runs ue_recieved, which takes what arrived.
class RecordingOwner : public quillet::PortOwner {
public:
    // The port whose arrivals ue_recieved takes; none: ue_recieved only counts.
    void watch(quillet::uo_pbcomm* port) { m_port = port; }
    void post(std::function<void()> call) override
    {
        std::lock_guard lock(m_mutex);
        ++m_posts;
        m_posters.insert(std::this_thread::get_id());
        m_queue.push_back(std::move(call));
        m_changed.notify_all();
    }
    void ue_recieved() override
    {
        ++m_received;
        if (m_port)
            m_got += m_port->of_read();
    }
    int posts() const
    {
        std::lock_guard lock(m_mutex);
        return m_posts;
    }
    std::set<std::thread::id> posters() const
    {
        std::lock_guard lock(m_mutex);
        return m_posters;
    }
    // Runs what was posted, on the calling thread, until `count` bytes were taken or no
    // post came for 10 s; gives what was taken.
    std::string collect(std::size_t count)
    {
        while (m_got.size() < count) {
            std::deque<std::function<void()>> calls;
            {
                std::unique_lock lock(m_mutex);
                if (!m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return !m_queue.empty(); }))
                    break;
                calls.swap(m_queue);
            }
            for (auto& call : calls)
                call();
        }
        return m_got;
    }

private:
    quillet::uo_pbcomm* m_port = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    int m_posts = 0;
    std::set<std::thread::id> m_posters;
    int m_received = 0;
    std::string m_got;
};

} // namespace porttest
