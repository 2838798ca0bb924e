#pragma once

// Status-bar texts handed to the main thread by the ordered asynchronous post, for
// the same reason as the trace lines (see PostingTraceSink). A text only shows
// until the next one of its panel, so texts that come faster than the main thread
// turns its loop are coalesced: one post applies the latest text of each panel.

#include <functional>
#include <memory>
#include <string>

#include "terminal-manager/link/StatusSink.h"

namespace tavrin {

class IMainThreadCalls;

class PostingStatusSink final : public StatusSink {
public:
    PostingStatusSink(IMainThreadCalls& mainThread, std::function<void(int, std::string)> deliver);
    void statusText(int panel, std::string text) override;

private:
    struct Pending;
    IMainThreadCalls& m_mainThread;
    std::shared_ptr<Pending> m_pending;
};

} // namespace tavrin
