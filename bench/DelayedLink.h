#pragma once

// A network link between this computer and a network namespace of a benchmark's own, whose
// frames can be held back a number of milliseconds each way: a tap device on each side
// (this computer's end 10.213.K.1, the namespace's 10.213.K.2, K from the process id), each
// on a vde_switch of its own, the two switches joined by a wirefilter whose delay is set
// through its management socket. A server started with a thread inside the namespace
// (insideNamespace) is then reached from here over that link only.
//
// The kernel's own delaying queue (tc netem) would do the same with less machinery, where
// the kernel has it; the wirefilter needs only tap devices and runs anywhere root may make
// namespaces. It needs root, ip(8) and the vde2 programs; for benchmarks by hand, never for
// tests.
//
// Threads: one thread; insideNamespace moves that thread alone into the namespace and back.

#include <functional>
#include <string>
#include <sys/types.h>

namespace bench {

class DelayedLink {
public:
    DelayedLink() = default;
    ~DelayedLink();
    DelayedLink(const DelayedLink&) = delete;
    DelayedLink& operator=(const DelayedLink&) = delete;

    // Makes the namespace, the devices, the switches and the wirefilter (no delay yet).
    // False with the failing command and its output; what was made is taken down again.
    bool up(std::string& error);
    // Each frame held back this long in each direction from now on.
    bool setDelay(int milliseconds, std::string& error);
    // Ends the processes it started (by their ids), removes the namespace and the device.
    void down();

    const std::string& hostAddress() const { return m_hostAddress; }
    const std::string& farAddress() const { return m_farAddress; }

    // Runs `work` with this thread in the namespace: what it binds or starts is there.
    bool insideNamespace(const std::function<bool(std::string&)>& work, std::string& error) const;

private:
    bool run(const std::vector<std::string>& arguments, std::string& error);
    bool startDaemon(
        const std::vector<std::string>& arguments, const std::string& pidFile, pid_t& pid, std::string& error);
    std::string managementSocket() const { return m_folder + "/wf.mgmt"; }

    bool m_up = false;
    std::string m_namespace;
    std::string m_hostDevice;
    std::string m_farDevice;
    std::string m_hostAddress;
    std::string m_farAddress;
    std::string m_folder;
    pid_t m_hostSwitch = 0;
    pid_t m_farSwitch = 0;
    pid_t m_wirefilter = 0;
};

} // namespace bench
