#pragma once

// The polling thread as the main form drives it: the one TReadThread (created
// suspended, which opens the ports), whose queue the relay's waits take. At the end the
// main-thread calls are shut first, so a thread caught in a synchronous call to the
// form returns instead of waiting for a main thread that is joining it.

#include "terminal-manager/gui/PollingControl.h"

#include <memory>

namespace tavrin {
class IDownloadView;
class IPollingView;
class TerminalTable;
class TReadThread;
class TTransTxt;
} // namespace tavrin

namespace tavrin::gui {

class QtMainThreadCalls;

class ReadThreadControl final : public PollingControl {
public:
    // With a download view the thread's download mode runs the menu-data download.
    ReadThreadControl(TerminalTable& table, TTransTxt& relay, QtMainThreadCalls& mainThread, IPollingView& view,
        IDownloadView* downloadView = nullptr);
    ~ReadThreadControl() override;

    void start() override;
    void pause() override;
    void resume() override;
    bool paused() const override { return m_paused; }
    void postThreadMessage(const ThreadMessage& message) override;
    bool shutdown(double boundMs) override;

private:
    TTransTxt& m_relay;
    QtMainThreadCalls& m_mainThread;
    std::unique_ptr<TReadThread> m_thread;
    bool m_paused = false;
    bool m_shut = false;
};

} // namespace tavrin::gui
