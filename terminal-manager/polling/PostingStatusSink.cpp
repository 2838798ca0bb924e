#include "terminal-manager/polling/PostingStatusSink.h"

#include "terminal-manager/polling/IMainThreadCalls.h"

#include <map>
#include <mutex>

namespace tavrin {

struct PostingStatusSink::Pending {
    std::function<void(int, std::string)> deliver;
    std::mutex mutex;
    std::map<int, std::string> texts;
    bool posted = false;
};

PostingStatusSink::PostingStatusSink(IMainThreadCalls& mainThread, std::function<void(int, std::string)> deliver)
    : m_mainThread(mainThread)
    , m_pending(std::make_shared<Pending>())
{
    m_pending->deliver = std::move(deliver);
}

void PostingStatusSink::statusText(int panel, std::string text)
{
    {
        std::lock_guard guard(m_pending->mutex);
        m_pending->texts[panel] = std::move(text);
        if (m_pending->posted)
            return;
        m_pending->posted = true;
    }
    m_mainThread.post([pending = m_pending] {
        std::map<int, std::string> texts;
        {
            std::lock_guard guard(pending->mutex);
            texts.swap(pending->texts);
            pending->posted = false;
        }
        for (auto& [shownPanel, shownText] : texts)
            pending->deliver(shownPanel, std::move(shownText));
    });
}

} // namespace tavrin
