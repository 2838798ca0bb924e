#include "terminal-manager/gui/ReadThreadControl.h"

#include "terminal-manager/gui/QtMainThreadCalls.h"
#include "terminal-manager/polling/MenuDownload.h"
#include "terminal-manager/polling/TReadThread.h"
#include "terminal-manager/relay/TTransTxt.h"

namespace tavrin::gui {

ReadThreadControl::ReadThreadControl(TerminalTable& table, TTransTxt& relay, QtMainThreadCalls& mainThread,
    IPollingView& view, IDownloadView* downloadView)
    : m_relay(relay)
    , m_mainThread(mainThread)
    , m_thread(std::make_unique<TReadThread>(table, relay, mainThread, view))
{
    m_relay.setQueue(&m_thread->Queue());
    if (downloadView)
        InstallMenuDownload(*m_thread, relay, mainThread, *downloadView);
}

ReadThreadControl::~ReadThreadControl() { shutdown(5000); }

void ReadThreadControl::start() { m_thread->Start(); }

void ReadThreadControl::pause()
{
    m_thread->Pause();
    m_paused = true;
}

void ReadThreadControl::resume()
{
    m_thread->Resume();
    m_paused = false;
}

void ReadThreadControl::postThreadMessage(const ThreadMessage& message) { m_thread->Queue().post(message); }

bool ReadThreadControl::shutdown(double boundMs)
{
    if (m_shut)
        return true;
    m_shut = true;
    m_mainThread.shutdown();
    bool ended = m_thread->Shutdown(boundMs);
    if (!ended) {
        // The process ends right after; a thread that did not come to its end within
        // the bound is left to it rather than blocking the exit for ever.
        (void)m_thread.release();
        return false;
    }
    m_relay.setQueue(nullptr);
    return true;
}

} // namespace tavrin::gui
