#pragma once

// The test host (host_peer.py) as a child process serving JSON commands on its
// standard input and reporting JSON events on its standard output: start, commands,
// and waiting for events. Shared by the host peer's own test and the relay's
// end-to-end tests.

#include "tests/support/PipeWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace host_peer {

inline bool hasField(const std::string& line, const std::string& key, const std::string& jsonValue)
{
    return line.find("\"" + key + "\": " + jsonValue) != std::string::npos;
}

inline std::optional<long long> intField(const std::string& line, const std::string& key)
{
    std::string needle = "\"" + key + "\": ";
    auto at = line.find(needle);
    if (at == std::string::npos)
        return std::nullopt;
    return std::stoll(line.substr(at + needle.size()));
}

class HostPeerProcess {
public:
    HostPeerProcess(const std::string& script, const std::string& messageFolder, const std::string& exchange)
    {
        int toPeer[2], fromPeer[2];
        if (::pipe2(toPeer, O_CLOEXEC) != 0 || ::pipe2(fromPeer, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
        std::vector<std::string> args{FOH_PYTHON3, script, "--folder", messageFolder, "--exchange", exchange};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, FOH_PYTHON3, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(toPeer[0]);
        ::close(fromPeer[1]);
        m_in = toPeer[1];
        m_out = fromPeer[0];
        if (auto ready = waitEvent("ready"))
            m_handle = static_cast<int>(intField(*ready, "handle").value_or(0));
    }

    ~HostPeerProcess()
    {
        command(R"({"cmd": "quit"})");
        ::close(m_in);
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        ::close(m_out);
    }

    HostPeerProcess(const HostPeerProcess&) = delete;
    HostPeerProcess& operator=(const HostPeerProcess&) = delete;

    int handle() const { return m_handle; }

    void command(const std::string& json)
    {
        // The peer may have ended already (a test that made it quit, a crash the
        // test is about to see): its gone input is no reason for the test to die.
        testsupport::writeToReader(m_in, json + "\n");
    }

    // Sends a command and waits for its result event.
    std::optional<std::string> call(const std::string& json)
    {
        command(json);
        return waitEvent("result");
    }

    // The first unseen event line that satisfies accept (lines seen are searched
    // first, so no event is missed).
    template <typename Accept> std::optional<std::string> waitLine(Accept accept, int timeoutMs = 10000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (std::size_t i = 0; i < m_lines.size(); ++i) {
                if (accept(m_lines[i])) {
                    std::string line = m_lines[i];
                    m_seen.push_back(line);
                    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
                    return line;
                }
            }
            auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readMore(static_cast<int>(left.count())))
                return std::nullopt;
        }
    }

    // The first unseen event of that name.
    std::optional<std::string> waitEvent(const std::string& event, int timeoutMs = 10000)
    {
        return waitLine(
            [&event](const std::string& line) { return hasField(line, "event", "\"" + event + "\""); }, timeoutMs);
    }

    // Every event of that name so far, taken or not.
    std::size_t countEvents(const std::string& event)
    {
        while (readMore(0)) { }
        std::size_t count = 0;
        for (const auto* lines : {&m_lines, &m_seen})
            for (const std::string& line : *lines)
                count += hasField(line, "event", "\"" + event + "\"") ? 1 : 0;
        return count;
    }

private:
    bool readMore(int timeoutMs)
    {
        pollfd entry{m_out, POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
            m_lines.push_back(m_pending.substr(0, end));
            m_pending.erase(0, end + 1);
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_handle = 0;
    std::string m_pending;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_seen;
};

} // namespace host_peer
