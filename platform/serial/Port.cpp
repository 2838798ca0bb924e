#include "platform/serial/Port.h"

#include "platform/clock/Clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

namespace platform::serial {
namespace {

WaitResult pollDescriptors(std::span<Port* const> ports, double timeoutMs, int wakeDescriptor, std::vector<bool>* ready)
{
    std::vector<pollfd> fds;
    for (Port* port : ports)
        fds.push_back(pollfd{port->descriptor(), POLLIN, 0});
    if (wakeDescriptor >= 0)
        fds.push_back(pollfd{wakeDescriptor, POLLIN, 0});
    double deadline = ::platform::clock::systemClock().nowMs() + timeoutMs;
    for (;;) {
        double remaining = deadline - ::platform::clock::systemClock().nowMs();
        int timeout = remaining > 0 ? static_cast<int>(std::ceil(std::min(remaining, 1.0e9))) : 0;
        int rc = ::poll(fds.data(), fds.size(), timeout);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            return WaitResult::Failed;
        if (rc == 0)
            return WaitResult::TimedOut;
        if (wakeDescriptor >= 0 && fds.back().revents != 0)
            return WaitResult::TimedOut;
        if (ready)
            for (std::size_t i = 0; i < ports.size(); ++i)
                (*ready)[i] = fds[i].revents != 0;
        for (const pollfd& p : fds)
            if (p.revents & POLLIN)
                return WaitResult::Readable;
        return WaitResult::Failed;
    }
}

WaitResult waitFakes(std::span<Port* const> ports, double timeoutMs)
{
    // Fakes (tests): look at each port, then let the fake whose scheduled input
    // comes first wait for it, so the fake clock moves no further than needed.
    for (Port* port : ports) {
        WaitResult now = port->waitReadable(0);
        if (now != WaitResult::TimedOut)
            return now;
    }
    Port* waiter = nullptr;
    double soonest = 0;
    for (Port* port : ports) {
        std::optional<double> next = port->nextInputMs();
        if (next && (!waiter || *next < soonest)) {
            waiter = port;
            soonest = *next;
        }
    }
    if (!waiter)
        waiter = ports.front();
    return waiter->waitReadable(timeoutMs);
}

} // namespace

WaitResult waitAnyReadable(std::span<Port* const> ports, double timeoutMs, int wakeDescriptor, std::vector<bool>* ready)
{
    if (ready)
        ready->assign(ports.size(), false);
    if (ports.empty())
        return WaitResult::TimedOut;
    bool allDescriptors = std::all_of(ports.begin(), ports.end(), [](Port* p) { return p->descriptor() >= 0; });
    if (allDescriptors)
        return pollDescriptors(ports, timeoutMs, wakeDescriptor, ready);
    WaitResult result = waitFakes(ports, timeoutMs);
    if (ready && result != WaitResult::TimedOut)
        for (std::size_t i = 0; i < ports.size(); ++i)
            (*ready)[i] = ports[i]->waitReadable(0) != WaitResult::TimedOut;
    return result;
}

} // namespace platform::serial
