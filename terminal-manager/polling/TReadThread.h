#pragma once

// The one worker thread of the terminal manager. It owns the serial ports and works
// the terminals: in polling mode it runs the polling cycle and acts on each completed
// request (power-on and screen paging it answers itself, a repetition of a recent
// request from the reply it still holds, everything else through the relay); in test
// mode it runs link-test passes on one port; in download mode the menu-data download.
//
// It never touches a form: trace lines and status texts go to the main thread by the
// asynchronous post (the sinks), list, test-result and download-button updates by
// synchronous calls made without LinkLock. Pause, resume and stop take effect between
// two steps. Stop posts a quit to the thread's own queue, which ends the relay's
// waits, and the owner joins the thread before it closes the ports.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PollingCycle.h"
#include "ThreadMessageQueue.h"

namespace tavrin {

class IMainThreadCalls;
class IPollingView;
class ITransInter;

// Thrown to end a step without an assertion entry.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "abort"; }
};

class TReadThread {
public:
    // The download itself (MenuDownload); runs on this thread after the host has
    // confirmed fresh menu files, on copies of the ticked terminals and the
    // category selection taken under LinkLock when the mode began.
    using DownloadFunction = std::function<void(const TIntArr& terminals, const std::vector<bool>& categories)>;

    // Opens the ports (OpenAllPorts) and the port event on the creating thread and
    // sets ThreadMode to 0; the thread runs from Start().
    TReadThread(ITransInter& relay, IMainThreadCalls& mainThread, IPollingView& view);
    ~TReadThread();
    TReadThread(const TReadThread&) = delete;
    TReadThread& operator=(const TReadThread&) = delete;

    void Start();
    void Pause();
    void Resume();
    // Stop after the current step; ends the queue's waits.
    void Stop();
    // Waits at most boundMs (real time) for the thread's end; true when it ended.
    bool Join(double boundMs);
    // Program end: Stop, Join within boundMs, then CloseAllPorts. When the thread did
    // not end in time the ports stay open under it and the result is false.
    bool Shutdown(double boundMs);

    ThreadMessageQueue& Queue() { return m_queue; }
    PollingCycle& Cycle() { return m_cycle; }
    void setDownload(DownloadFunction download) { m_download = std::move(download); }

    // The body's parts, public so a scenario can drive them on its own thread.
    void Begin();
    void RunProtectedStep();
    void RunStep();
    bool RunSpecialMode();
    // Called with lock holding LinkLock; leaves it released when it relays.
    void DispatchRequest(std::unique_lock<std::mutex>& lock);
    std::string BuildTerminalFrame(std::uint8_t terminal, int type);
    bool IsRepeatedRequest(int port, const std::string& key);
    void SetTerminalLogin(int terminal, const std::string& waiterCode, const std::string& waiterName);

    // For the download, which runs long: true once Stop() was asked.
    bool StopRequested() const;
    int TestSeq() const { return m_testSeq; }
    // For tests: steps run so far, and a wait until the thread rests in a pause.
    long StepsRun() const;
    bool WaitUntilPaused(double boundMs);

private:
    void Execute();
    void RunTestPass();
    void RunDownload();
    bool waitWhilePaused();

    ITransInter& m_relay;
    IMainThreadCalls& m_mainThread;
    IPollingView& m_view;
    ThreadMessageQueue m_queue;
    PollingCycle m_cycle;
    DownloadFunction m_download;
    int m_testSeq = 0;
    bool m_listChanged = false; // a value the terminal list shows; polling thread only

    mutable std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    bool m_pauseRequested = false;
    bool m_paused = false;
    bool m_stop = false;
    bool m_finished = false;
    long m_steps = 0;
    std::thread m_thread;
};

} // namespace tavrin
