#include "platform/serial/Port.h"

#include "platform/clock/Clock.h"
#include "platform/fd/RetryOnEintr.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

namespace platform::serial {
namespace {

short eventsFor(const PortWait& wait)
{
    return static_cast<short>((wait.input ? POLLIN : 0) | (wait.output ? POLLOUT : 0));
}

WaitResult pollDescriptors(
    std::span<const PortWait> waits, double timeoutMs, int wakeDescriptor, std::vector<bool>* ready)
{
    std::vector<pollfd> fds;
    for (const PortWait& wait : waits)
        fds.push_back(pollfd{wait.port->descriptor(), eventsFor(wait), 0});
    if (wakeDescriptor >= 0)
        fds.push_back(pollfd{wakeDescriptor, POLLIN, 0});
    double deadline = ::platform::clock::systemClock().nowMs() + timeoutMs;
    int rc = platform::fd::retryOnEintr([&] {
        double remaining = deadline - ::platform::clock::systemClock().nowMs();
        int timeout = remaining > 0 ? static_cast<int>(std::ceil(std::min(remaining, 1.0e9))) : 0;
        return ::poll(fds.data(), fds.size(), timeout);
    });
    if (rc < 0)
        return WaitResult::Failed;
    if (rc == 0)
        return WaitResult::TimedOut;
    if (wakeDescriptor >= 0 && fds.back().revents != 0)
        return WaitResult::TimedOut;
    if (ready)
        for (std::size_t i = 0; i < waits.size(); ++i)
            (*ready)[i] = fds[i].revents != 0;
    bool writable = false;
    for (std::size_t i = 0; i < waits.size(); ++i) {
        if (fds[i].revents & POLLIN)
            return WaitResult::Readable;
        writable = writable || (fds[i].revents & POLLOUT);
    }
    return writable ? WaitResult::Writable : WaitResult::Failed;
}

// What a fake has now of what it is waited for; TimedOut when nothing.
WaitResult lookAt(const PortWait& wait)
{
    if (wait.input) {
        WaitResult now = wait.port->waitReadable(0);
        if (now != WaitResult::TimedOut)
            return now;
    }
    return wait.output ? wait.port->waitWritable(0) : WaitResult::TimedOut;
}

WaitResult waitFakes(std::span<const PortWait> waits, double timeoutMs)
{
    // Fakes (tests): look at each port, then let the fake whose scheduled input
    // comes first wait for it, so the fake clock moves no further than needed. A
    // fake's room for output changes only when its test says so, so nothing is
    // waited for on it.
    for (const PortWait& wait : waits) {
        WaitResult now = lookAt(wait);
        if (now != WaitResult::TimedOut)
            return now;
    }
    Port* waiter = nullptr;
    double soonest = 0;
    for (const PortWait& wait : waits) {
        std::optional<double> next = wait.input ? wait.port->nextInputMs() : std::nullopt;
        if (next && (!waiter || *next < soonest)) {
            waiter = wait.port;
            soonest = *next;
        }
    }
    if (waiter)
        return waiter->waitReadable(timeoutMs);
    const PortWait& first = waits.front();
    return first.input ? first.port->waitReadable(timeoutMs) : first.port->waitWritable(timeoutMs);
}

} // namespace

WaitResult waitAny(std::span<const PortWait> waits, double timeoutMs, int wakeDescriptor, std::vector<bool>* ready)
{
    if (ready)
        ready->assign(waits.size(), false);
    if (waits.empty())
        return WaitResult::TimedOut;
    bool allDescriptors
        = std::all_of(waits.begin(), waits.end(), [](const PortWait& w) { return w.port->descriptor() >= 0; });
    if (allDescriptors)
        return pollDescriptors(waits, timeoutMs, wakeDescriptor, ready);
    WaitResult result = waitFakes(waits, timeoutMs);
    if (ready && result != WaitResult::TimedOut)
        for (std::size_t i = 0; i < waits.size(); ++i)
            (*ready)[i] = lookAt(waits[i]) != WaitResult::TimedOut;
    return result;
}

WaitResult waitAnyReadable(std::span<Port* const> ports, double timeoutMs, int wakeDescriptor, std::vector<bool>* ready)
{
    std::vector<PortWait> waits;
    for (Port* port : ports)
        waits.push_back(PortWait{port, true, false});
    return waitAny(waits, timeoutMs, wakeDescriptor, ready);
}

} // namespace platform::serial
