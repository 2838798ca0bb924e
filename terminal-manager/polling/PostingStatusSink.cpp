#include "PostingStatusSink.h"

#include "IMainThreadCalls.h"

namespace tavrin {

PostingStatusSink::PostingStatusSink(IMainThreadCalls& mainThread, std::function<void(int, std::string)> deliver)
    : m_mainThread(mainThread)
    , m_deliver(std::move(deliver))
{
}

void PostingStatusSink::statusText(int panel, std::string text)
{
    m_mainThread.post(
        [deliver = m_deliver, panel, text = std::move(text)]() mutable { deliver(panel, std::move(text)); });
}

} // namespace tavrin
