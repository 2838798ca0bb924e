#pragma once

// The one worker thread of the terminal manager. It owns the serial ports and its
// steps (PollingSteps: polling, link test, download), which it runs one after the
// other until it is stopped.
//
// It never touches a form: trace lines and status texts go to the main thread by the
// asynchronous post (the sinks), the steps' updates by synchronous calls. Pause,
// resume and stop take effect between two steps. Stop posts a quit to the thread's
// own queue, which ends the relay's waits, and the owner joins the thread before it
// closes the ports.
//
// Threads: the owner (the main thread) makes every call; Start, Pause, Resume and
// Stop return at once, Join and Shutdown wait within their bound.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "terminal-manager/polling/PollingSteps.h"

namespace tavrin {

class TReadThread {
public:
    // Opens the table's ports (OpenAllPorts) and the steps' port event on the creating
    // thread and sets ThreadMode to polling; the thread runs from Start(). The table
    // outlives the thread.
    TReadThread(TerminalTable& table, ITransInter& relay, IMainThreadCalls& mainThread, IPollingView& view);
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
    // Program end: Stop, Join within boundMs, then CloseAllPorts (the table's and what
    // the thread's lines hold of them). When the thread did not end in time the ports
    // stay open under it and the result is false.
    bool Shutdown(double boundMs);

    // The thread's message queue (which the relay's waits take), and the steps it runs.
    ThreadMessageQueue& Queue() { return m_steps.Queue(); }
    PollingSteps& Steps() { return m_steps; }
    TerminalTable& Table() { return m_steps.Table(); }
    ThreadLines& Lines() { return m_steps.Lines(); }

    // For the download, which runs long: true once Stop() was asked.
    bool StopRequested() const;
    // For tests: steps run so far, and a wait until the thread rests in a pause.
    long StepsRun() const;
    bool WaitUntilPaused(double boundMs);

private:
    void Execute();
    bool waitWhilePaused();

    mutable std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    bool m_pauseRequested = false;
    bool m_paused = false;
    bool m_stop = false;
    bool m_finished = false;
    long m_stepCount = 0;
    PollingSteps m_steps;
    std::thread m_thread;
};

} // namespace tavrin
