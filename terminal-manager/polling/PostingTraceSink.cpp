#include "PostingTraceSink.h"

#include "IMainThreadCalls.h"

namespace tavrin {

PostingTraceSink::PostingTraceSink(IMainThreadCalls& mainThread, std::function<void(std::string)> deliver)
    : m_mainThread(mainThread)
    , m_deliver(std::move(deliver))
{
}

void PostingTraceSink::traceLine(std::string line)
{
    m_mainThread.post([deliver = m_deliver, line = std::move(line)]() mutable { deliver(std::move(line)); });
}

} // namespace tavrin
