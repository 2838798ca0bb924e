#pragma once

// Trace lines handed to the main thread by the ordered asynchronous post, so the
// polling thread never waits for the main thread while it holds LinkLock (the main
// thread takes that lock to queue messages and read the lists). The memo's own rules
// (visible only, emptied past 700 lines) run on the main thread in deliver.

#include <functional>
#include <string>

#include "TraceSink.h"

namespace tavrin {

class IMainThreadCalls;

class PostingTraceSink final : public TraceSink {
public:
    PostingTraceSink(IMainThreadCalls& mainThread, std::function<void(std::string)> deliver);
    void traceLine(std::string line) override;

private:
    IMainThreadCalls& m_mainThread;
    std::function<void(std::string)> m_deliver;
};

} // namespace tavrin
