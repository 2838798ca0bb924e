#pragma once

// A line that hangs up beside two healthy ones, on the tavrin executable as the host
// starts it (the host's handle its argument) in a folder of its own, with the test
// host and three base stations on ptys whose terminals answer every poll 30 ms later
// with the idle answer. Once the healthy stations have been polled `samples` times, Com1's
// line stops taking bytes, and while a poll waits for it its far side closes (a USB
// adapter pulled out); then they are polled `samples` times more. What it measures:
// the median time from one poll of a healthy terminal to the next (its answer's 30 ms,
// then the time from its idle answer to the next poll) before and after the hang-up, the program's CPU time over the
// wall time after it (from /proc/<pid>/stat), and the entries about the dead line in the program's log. For the hang-up
// test and the polling benchmark's figures.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "terminal-manager/app/TerminalSettings.h"
#include "terminal-manager/app/Tmystream.h"
#include "tests/peers/basestation/BaseStationPeer.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/support/ListeningSocket.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace hangup {

struct Figures {
    std::string failure; // what went wrong in the run itself; empty when it ran through
    double medianBeforeMs = -1;
    double medianAfterMs = -1;
    double cpuOverWall = -1;
    std::size_t deadLineEntries = 0; // the log's entries that name the dead line's device
    std::string log;
    int exitStatus = -1; // of the program, closed through the host at the end
};

inline double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User and system time of a process so far, in seconds; negative when unknown.
inline double cpuSeconds(pid_t pid)
{
    std::string stat = testsupport::readFile("/proc/" + std::to_string(pid) + "/stat");
    std::size_t at = stat.rfind(')');
    if (at == std::string::npos)
        return -1;
    std::vector<std::string> fields;
    for (at += 2; at < stat.size();) {
        std::size_t end = std::min(stat.find(' ', at), stat.size());
        fields.push_back(stat.substr(at, end - at));
        at = end + 1;
    }
    if (fields.size() < 13)
        return -1;
    // After the name: the state is field 3, utime 14 and stime 15.
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A station whose terminal T answers every poll with the idle answer (the script's)
// kAnswerDelayMs after it, as a terminal over the radio does, noting when each poll
// came: from one poll to the next is that delay and the time from the idle answer to
// the next poll.
class IdleStation {
public:
    static constexpr double kAnswerDelayMs = 30;

    explicit IdleStation(std::uint8_t T)
    {
        peer.setTerminal(T, {});
        peer.setLine(0, kAnswerDelayMs);
        peer.setResponder([state = m_state, poll = peers::pollFrame(T)](const std::string& frame) {
            if (frame == poll) {
                std::lock_guard guard(state->mutex);
                state->polls.push_back(nowMs());
            }
            return std::string();
        });
    }
    std::vector<double> polls() const
    {
        std::lock_guard guard(m_state->mutex);
        return m_state->polls;
    }

    peers::BaseStationPeer peer;

private:
    struct State {
        std::mutex mutex;
        std::vector<double> polls;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class Run {
public:
    Run(const std::string& tavrin, const std::string& hostScript, int answerWaitMs)
        : m_tavrin(tavrin)
        , m_hostScript(hostScript)
        , m_answerWaitMs(answerWaitMs)
    {
        for (std::uint8_t T = 1; T <= 3; ++T)
            m_stations.push_back(std::make_unique<IdleStation>(T));
    }
    ~Run()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    Figures measure(std::size_t samples)
    {
        Figures figures;
        figures.failure = setUp();
        if (figures.failure.empty())
            figures.failure = start();
        if (figures.failure.empty())
            figures.failure = hangUpBetween(samples, figures);
        figures.exitStatus = close();
        figures.log = testsupport::readFile((m_dir / "tavrin.txt").string());
        const std::string device = m_stations[0]->peer.devicePath();
        for (auto at = figures.log.find(device); at != std::string::npos; at = figures.log.find(device, at + 1))
            ++figures.deadLineEntries;
        return figures;
    }

private:
    using Counts = std::vector<std::size_t>;

    // The program's folder: its copy, TXT, the message folder, the host's lists of three
    // stations with one terminal each, the port map and the answer wait.
    std::string setUp()
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_dir / "TXT");
        fs::create_directories(m_dir / "msg");
        fs::permissions(m_dir / "msg", fs::perms::owner_all, fs::perm_options::replace);
        fs::copy_file(m_tavrin, m_dir / "tavrin");
        fs::permissions(m_dir / "tavrin", fs::perms::owner_all, fs::perm_options::replace);
        m_host = std::make_unique<host_peer::HostPeerProcess>(
            m_hostScript, (m_dir / "msg").string(), (m_dir / "TXT").string());
        if (m_host->handle() == 0)
            return "the host peer did not start";
        std::ofstream map(m_dir / "serial-ports.map");
        for (std::size_t i = 0; i < m_stations.size(); ++i)
            map << "Com" << i + 1 << "=" << m_stations[i]->peer.devicePath() << "\n";
        if (!m_host->call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com1", "2主机Com2", "3主机Com3"]})")
            || !m_host->call(
                R"({"cmd": "write", "name": "点菜机", "lines": ["001 大厅 1", "002 大厅 2", "003 大厅 3"]})"))
            return "the host did not write its lists";
        tavrin::Tmystream((m_dir / "tavrin.dat").string(), tavrin::Tmystream::Mode::ReadWrite)
            .WriteSetting(tavrin::settingKeyName(tavrin::SettingKey::AnswerWaitTime), std::to_string(m_answerWaitMs));
        return {};
    }

    std::string start()
    {
        std::string program = (m_dir / "tavrin").string();
        std::string handle = std::to_string(m_host->handle());
        // The notice port too is the run's own, not the 6701 of another run.
        const std::uint16_t noticePort = testsupport::freePortForAProgram();
        std::vector<std::string> env{"WINMSG_DIR=" + (m_dir / "msg").string(), "QT_QPA_PLATFORM=offscreen",
            "NAMED_EVENT_DIR=" + (m_dir / "events").string(), "TAVRIN_MESSAGE_PORT=" + std::to_string(noticePort)};
        for (char** e = environ; *e; ++e) {
            std::string_view entry(*e);
            if (!entry.starts_with("WINMSG_DIR=") && !entry.starts_with("QT_QPA_PLATFORM=")
                && !entry.starts_with("NAMED_EVENT_DIR=") && !entry.starts_with("TAVRIN_MESSAGE_PORT="))
                env.emplace_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {program.data(), handle.data(), nullptr};
        if (::posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            return "the program did not start";
        if (!m_host->waitEvent("announced", 20000))
            return "the program did not announce itself to the host";
        return {};
    }

    std::string hangUpBetween(std::size_t samples, Figures& figures)
    {
        if (!healthyPolled(counts(), 3))
            return "the healthy stations are not polled";
        const Counts beforeFrom = counts();
        if (!healthyPolled(beforeFrom, samples))
            return "the healthy stations stopped being polled";
        figures.medianBeforeMs = median(gaps(beforeFrom, counts()));
        IdleStation& dead = *m_stations[0];
        dead.peer.stopTakingBytes();
        // Com1's terminal is polled in the same passes: a poll of it now waits for its line.
        if (!healthyPolled(counts(), 3))
            return "the healthy stations stopped being polled when Com1's line stalled";
        dead.peer.hangUp();
        const Counts afterFrom = counts();
        const double cpuFrom = cpuSeconds(m_pid);
        const double wallFrom = nowMs();
        if (!healthyPolled(afterFrom, samples))
            return "the healthy stations are no longer polled after the hang-up";
        const double cpu = cpuSeconds(m_pid) - cpuFrom;
        figures.cpuOverWall = cpuFrom < 0 ? -1 : cpu / ((nowMs() - wallFrom) / 1000);
        figures.medianAfterMs = median(gaps(afterFrom, counts()));
        return {};
    }

    // Closes the program's form through the host; its exit status, or -1 when it still
    // runs 20 s later.
    int close()
    {
        if (m_pid <= 0)
            return -1;
        m_host->call(R"({"cmd": "post", "message": 16})");
        const double deadline = nowMs() + 20000;
        for (int status = 0; nowMs() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(10)))
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        return -1;
    }

    Counts counts() const
    {
        Counts found;
        for (const auto& station : m_stations)
            found.push_back(station->polls().size());
        return found;
    }
    // Until each healthy station (Com2, Com3) has had `more` polls after `from`; false
    // when a minute was not enough.
    bool healthyPolled(const Counts& from, std::size_t more) const
    {
        const double deadline = nowMs() + 60000;
        for (std::size_t i = 1; i < m_stations.size(); ++i)
            while (m_stations[i]->polls().size() < from[i] + more) {
                if (nowMs() > deadline)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        return true;
    }
    // The healthy stations' gaps between polls `from` and `to` (by count).
    std::vector<double> gaps(const Counts& from, const Counts& to) const
    {
        std::vector<double> found;
        for (std::size_t i = 1; i < m_stations.size(); ++i) {
            std::vector<double> polls = m_stations[i]->polls();
            for (std::size_t n = from[i] + 1; n < to[i] && n < polls.size(); ++n)
                found.push_back(polls[n] - polls[n - 1]);
        }
        return found;
    }

    std::string m_tavrin;
    std::string m_hostScript;
    int m_answerWaitMs;
    testsupport::TempFolder m_temp{"tvh"};
    std::filesystem::path m_dir = m_temp.path();
    std::vector<std::unique_ptr<IdleStation>> m_stations;
    std::unique_ptr<host_peer::HostPeerProcess> m_host;
    pid_t m_pid = -1;
};

} // namespace hangup
