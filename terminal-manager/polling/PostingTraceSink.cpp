#include "terminal-manager/polling/PostingTraceSink.h"

#include "terminal-manager/polling/IMainThreadCalls.h"

#include <mutex>
#include <vector>

namespace tavrin {

struct PostingTraceSink::Pending {
    std::function<void(std::string)> deliver;
    std::mutex mutex;
    std::vector<std::string> lines;
    bool posted = false;
};

PostingTraceSink::PostingTraceSink(IMainThreadCalls& mainThread, std::function<void(std::string)> deliver)
    : m_mainThread(mainThread)
    , m_pending(std::make_shared<Pending>())
{
    m_pending->deliver = std::move(deliver);
}

void PostingTraceSink::traceLine(std::string line)
{
    {
        std::lock_guard guard(m_pending->mutex);
        m_pending->lines.push_back(std::move(line));
        if (m_pending->posted)
            return;
        m_pending->posted = true;
    }
    m_mainThread.post([pending = m_pending] {
        std::vector<std::string> lines;
        {
            std::lock_guard guard(pending->mutex);
            lines.swap(pending->lines);
            pending->posted = false;
        }
        for (std::string& each : lines)
            pending->deliver(std::move(each));
    });
}

} // namespace tavrin
