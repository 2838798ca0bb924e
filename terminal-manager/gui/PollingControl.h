#pragma once

// What the main form does with the polling thread: start it, pause and release it
// between two of its steps, hand it the host's notifications as thread messages,
// and at the end stop it, join it within a bound and close the ports. The real one
// wraps TReadThread; tests count the calls.

#include "terminal-manager/polling/ThreadMessageQueue.h"

namespace tavrin::gui {

class PollingControl {
public:
    virtual ~PollingControl() = default;
    virtual void start() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool paused() const = 0;
    virtual void postThreadMessage(const ThreadMessage& message) = 0;
    // Stop, a quit to the thread's queue, join within boundMs, then close the ports.
    // False when the thread did not end in time.
    virtual bool shutdown(double boundMs) = 0;
};

} // namespace tavrin::gui
