#include "bench/DelayedLink.h"

#include "bench/BenchCommand.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <thread>
#include <vector>

namespace bench {

namespace {

using namespace std::chrono_literals;

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// SIGTERM to each, then a bounded wait for all of them together (each takes a second or
// two to go), SIGKILL to any left.
void endProcesses(std::initializer_list<pid_t> pids)
{
    for (const pid_t pid : pids) {
        if (pid > 0)
            ::kill(pid, SIGTERM);
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    const auto allGone
        = [&] { return std::all_of(pids.begin(), pids.end(), [](pid_t pid) { return pid <= 0 || processGone(pid); }); };
    while (!allGone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    for (const pid_t pid : pids) {
        if (pid > 0 && !processGone(pid))
            ::kill(pid, SIGKILL);
    }
}

// What the wirefilter's console says up to and including its prompt.
bool readUntilPrompt(int fd, std::string& text, std::string& error)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    char buffer[512];
    while (text.find("$ ") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            error = "the wirefilter's console did not answer within 5 s";
            return false;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            error = n == 0 ? "the wirefilter's console closed" : systemError("reading the wirefilter's console");
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

DelayedLink::~DelayedLink() { down(); }

bool DelayedLink::run(const std::vector<std::string>& arguments, std::string& error)
{
    const CommandResult result = runCommand(arguments);
    if (result.succeeded())
        return true;
    error = describeFailure(arguments, result);
    return false;
}

bool DelayedLink::startDaemon(
    const std::vector<std::string>& arguments, const std::string& pidFile, pid_t& pid, std::string& error)
{
    if (!run(arguments, error))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(pidFile);
        if (file >> pid && pid > 0)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    error = arguments[0] + " wrote no process id into " + pidFile + " within 5 s";
    return false;
}

bool DelayedLink::up(std::string& error)
{
    const std::string id = std::to_string(::getpid() % 100000);
    const std::string subnet = "10.213." + std::to_string(::getpid() % 250 + 1) + ".";
    m_namespace = "foh_bench_" + id;
    m_hostDevice = "fohb" + id + "h";
    m_farDevice = "fohb" + id + "n";
    m_hostAddress = subnet + "1";
    m_farAddress = subnet + "2";
    // Socket paths have room for 107 bytes: a short folder of its own.
    m_folder = "/tmp/foh_link_" + id;
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    m_up = true;
    const std::vector<std::string> inside = {"ip", "netns", "exec", m_namespace};
    const auto there = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), inside.begin(), inside.end());
        return arguments;
    };
    const bool made = run({"ip", "netns", "add", m_namespace}, error)
        && run(there({"ip", "link", "set", "lo", "up"}), error)
        && run({"ip", "tuntap", "add", "dev", m_hostDevice, "mode", "tap"}, error)
        && run(there({"ip", "tuntap", "add", "dev", m_farDevice, "mode", "tap"}), error)
        && run({"ip", "addr", "add", m_hostAddress + "/30", "dev", m_hostDevice}, error)
        && run({"ip", "link", "set", m_hostDevice, "up"}, error)
        && run(there({"ip", "addr", "add", m_farAddress + "/30", "dev", m_farDevice}), error)
        && run(there({"ip", "link", "set", m_farDevice, "up"}), error)
        && startDaemon({"vde_switch", "-s", m_folder + "/host", "-t", m_hostDevice, "-d", "-p", m_folder + "/host.pid"},
            m_folder + "/host.pid", m_hostSwitch, error)
        && startDaemon(
            there({"vde_switch", "-s", m_folder + "/far", "-t", m_farDevice, "-d", "-p", m_folder + "/far.pid"}),
            m_folder + "/far.pid", m_farSwitch, error)
        && startDaemon({"wirefilter", "-v", m_folder + "/host:" + m_folder + "/far", "-M", managementSocket(),
                           "--daemon", "--pidfile", m_folder + "/wirefilter.pid"},
            m_folder + "/wirefilter.pid", m_wirefilter, error);
    if (!made)
        down();
    return made;
}

bool DelayedLink::setDelay(int milliseconds, std::string& error)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = systemError("socket");
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, managementSocket().c_str(), sizeof address.sun_path - 1);
    timeval timeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string text;
    bool done = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        error = systemError("connecting to the wirefilter's console " + managementSocket());
    else if (readUntilPrompt(fd, text, error)) {
        const std::string command = "delay " + std::to_string(milliseconds) + "\n";
        text.clear();
        if (::send(fd, command.data(), command.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(command.size()))
            error = systemError("writing to the wirefilter's console");
        else if (readUntilPrompt(fd, text, error)) {
            done = text.find("1000 Success") != std::string::npos;
            if (!done)
                error = "the wirefilter refused \"" + command.substr(0, command.size() - 1) + "\": " + text;
        }
    }
    ::close(fd);
    return done;
}

void DelayedLink::down()
{
    if (!m_up)
        return;
    m_up = false;
    endProcesses({m_wirefilter, m_farSwitch, m_hostSwitch});
    m_wirefilter = m_farSwitch = m_hostSwitch = 0;
    std::string ignored;
    // The namespace's device goes with the namespace; this computer's end is persistent.
    run({"ip", "netns", "del", m_namespace}, ignored);
    run({"ip", "link", "del", m_hostDevice}, ignored);
    std::error_code ignoredCode;
    std::filesystem::remove_all(m_folder, ignoredCode);
}

bool DelayedLink::insideNamespace(const std::function<bool(std::string&)>& work, std::string& error) const
{
    const int own = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int far = ::open(("/run/netns/" + m_namespace).c_str(), O_RDONLY | O_CLOEXEC);
    bool done = false;
    if (own < 0 || far < 0)
        error = systemError("opening the network namespaces");
    else if (::setns(far, CLONE_NEWNET) != 0)
        error = systemError("entering the namespace " + m_namespace);
    else {
        done = work(error);
        if (::setns(own, CLONE_NEWNET) != 0) {
            error = systemError("leaving the namespace " + m_namespace);
            done = false;
        }
    }
    if (own >= 0)
        ::close(own);
    if (far >= 0)
        ::close(far);
    return done;
}

} // namespace bench
