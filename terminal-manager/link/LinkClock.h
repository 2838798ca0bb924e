#pragma once

// The clock of the link layer: tick counts (LastActivity, TxEndTime, the silence
// and answer waits) are read from it, so the polling cycle and the single-port
// operations run on a FakeClock in tests.

namespace platform::clock {
class Clock;
}

namespace tavrin {

// Null restores the system clock.
void setLinkClock(platform::clock::Clock* clock);
platform::clock::Clock& linkClock();

} // namespace tavrin
