#include "terminal-manager/link/LinkClock.h"

#include "platform/clock/Clock.h"

#include <atomic>

namespace tavrin {
namespace {
std::atomic<platform::clock::Clock*> g_clock{nullptr};
}

void setLinkClock(platform::clock::Clock* clock) { g_clock = clock; }

platform::clock::Clock& linkClock()
{
    platform::clock::Clock* clock = g_clock.load();
    return clock ? *clock : platform::clock::systemClock();
}

} // namespace tavrin
