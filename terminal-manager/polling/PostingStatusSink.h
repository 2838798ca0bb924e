#pragma once

// Status-bar texts handed to the main thread by the ordered asynchronous post, for
// the same reason as the trace lines (see PostingTraceSink).

#include <functional>
#include <string>

#include "StatusSink.h"

namespace tavrin {

class IMainThreadCalls;

class PostingStatusSink final : public StatusSink {
public:
    PostingStatusSink(IMainThreadCalls& mainThread, std::function<void(int, std::string)> deliver);
    void statusText(int panel, std::string text) override;

private:
    IMainThreadCalls& m_mainThread;
    std::function<void(int, std::string)> m_deliver;
};

} // namespace tavrin
