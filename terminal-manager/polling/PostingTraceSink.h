#pragma once

// Trace lines handed to the main thread by the ordered asynchronous post, so the
// polling thread never waits for the main thread while it holds LinkLock (the main
// thread takes that lock to queue messages and read the lists). The memo's own rules
// (visible only, emptied past 700 lines) run on the main thread in deliver.
//
// Lines that come faster than the main thread turns its loop are gathered: one post
// carries all lines written since the last one ran, each delivered in order.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "terminal-manager/link/TraceSink.h"

namespace tavrin {

class IMainThreadCalls;

class PostingTraceSink final : public TraceSink {
public:
    PostingTraceSink(IMainThreadCalls& mainThread, std::function<void(std::string)> deliver);
    void traceLine(std::string line) override;
    bool accepting() const override { return m_accepting.load(); }
    // Set by the main thread as the memo shows and hides.
    void setAccepting(bool accepting) { m_accepting = accepting; }

private:
    std::atomic<bool> m_accepting{true};
    struct Pending;
    IMainThreadCalls& m_mainThread;
    std::shared_ptr<Pending> m_pending;
};

} // namespace tavrin
