#include "terminal-manager/polling/TReadThread.h"

#include <chrono>

#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/SerialLink.h"

namespace tavrin {

namespace {

constexpr int kShutdownFailureLocation = 88;

} // namespace

TReadThread::TReadThread(TerminalTable& table, ITransInter& relay, IMainThreadCalls& mainThread, IPollingView& view)
    : m_steps(table, relay, mainThread, view, [this] { return StopRequested(); })
{
    CreatePortEvent(m_steps.Lines());
    OpenAllPorts(table);
    table.SetThreadMode(ThreadModeValue::Polling);
}

TReadThread::~TReadThread()
{
    Stop();
    // IMainThreadCalls::call() fails once the main thread has stopped running tasks,
    // so a thread caught in a synchronous call still comes to its end.
    if (m_thread.joinable())
        m_thread.join();
}

void TReadThread::Start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Execute(); });
}

void TReadThread::Pause()
{
    std::lock_guard guard(m_stateMutex);
    m_pauseRequested = true;
}

void TReadThread::Resume()
{
    {
        std::lock_guard guard(m_stateMutex);
        m_pauseRequested = false;
    }
    m_stateChanged.notify_all();
}

void TReadThread::Stop()
{
    {
        std::lock_guard guard(m_stateMutex);
        m_stop = true;
    }
    m_stateChanged.notify_all();
    m_steps.Queue().quit();
}

bool TReadThread::Join(double boundMs)
{
    if (!m_thread.joinable())
        return true;
    {
        // A bound on a real thread's end, not protocol timing: real time even when
        // the link runs on a test clock.
        std::unique_lock lock(m_stateMutex);
        if (!m_stateChanged.wait_for(
                lock, std::chrono::duration<double, std::milli>(boundMs), [this] { return m_finished; }))
            return false;
    }
    m_thread.join();
    return true;
}

bool TReadThread::Shutdown(double boundMs)
{
    Stop();
    if (!Join(boundMs)) {
        AssertLog("polling thread did not end; ports left open", "U_LessThread", kShutdownFailureLocation);
        return false;
    }
    CloseAllPorts(m_steps.Table(), m_steps.Lines());
    return true;
}

bool TReadThread::StopRequested() const
{
    std::lock_guard guard(m_stateMutex);
    return m_stop;
}

long TReadThread::StepsRun() const
{
    std::lock_guard guard(m_stateMutex);
    return m_stepCount;
}

bool TReadThread::WaitUntilPaused(double boundMs)
{
    std::unique_lock lock(m_stateMutex);
    return m_stateChanged.wait_for(lock, std::chrono::duration<double, std::milli>(boundMs), [this] {
        return m_paused || m_finished;
    }) && m_paused;
}

bool TReadThread::waitWhilePaused()
{
    std::unique_lock lock(m_stateMutex);
    if (m_pauseRequested && !m_stop) {
        m_paused = true;
        m_stateChanged.notify_all();
        m_stateChanged.wait(lock, [this] { return !m_pauseRequested || m_stop; });
        m_paused = false;
    }
    return !m_stop;
}

void TReadThread::Execute()
{
    m_steps.Begin();
    while (waitWhilePaused()) {
        m_steps.RunProtectedStep();
        std::lock_guard guard(m_stateMutex);
        ++m_stepCount;
    }
    {
        std::lock_guard guard(m_stateMutex);
        m_finished = true;
    }
    m_stateChanged.notify_all();
}

} // namespace tavrin
