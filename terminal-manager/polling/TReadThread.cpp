#include "TReadThread.h"

#include <chrono>

#include "AssertLog.h"
#include "FrameCodec.h"
#include "IMainThreadCalls.h"
#include "IPollingView.h"
#include "ITransInter.h"
#include "LinkClock.h"
#include "LinkRecords.h"
#include "LinkTest.h"
#include "PowerOnReply.h"
#include "SerialLink.h"
#include "platform/clock/Clock.h"

namespace tavrin {

namespace {

// The pages rebuild the port and the ticked terminals on the main thread; a mode
// works on a copy taken under LinkLock, never on the values while they change.
struct ModeSnapshot {
    std::string port;
    TIntArr terminals;
    std::vector<bool> categories;
};

ModeSnapshot takeModeSnapshot()
{
    std::lock_guard guard(LinkLock);
    return {ModePort, TickedTerminals, DownloadCategories};
}

constexpr int kStepFailureLocation = 88;
constexpr double kLongWindowMs = 600000;
constexpr double kShortWindowMs = 30000;

bool keepsLastType(int type)
{
    // Acknowledgements, NAKs, screen paging, 33 and the message-waiting mark are not
    // requests the reply frames could answer.
    return (type >= 1 && type <= 4) || type == 33 || type == kRequestMessageWaiting;
}

bool relayedAtOnce(int type)
{
    return type == kTypePowerOn || type == kTypeLogin || type == kTypePasswordChange || type == kRequestMessageWaiting;
}

bool hasLongRepeatWindow(std::uint8_t type) { return type == 18 || type == 20 || type == 21; }

} // namespace

TReadThread::TReadThread(ITransInter& relay, IMainThreadCalls& mainThread, IPollingView& view)
    : m_relay(relay)
    , m_mainThread(mainThread)
    , m_view(view)
    , m_queue(linkClock())
    , m_cycle(m_queue)
{
    CreatePortEvent();
    OpenAllPorts();
    ThreadMode = 0;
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
    m_queue.quit();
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
        AssertLog("polling thread did not end; ports left open", "U_LessThread", kStepFailureLocation);
        return false;
    }
    CloseAllPorts();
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
    return m_steps;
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
    Begin();
    while (waitWhilePaused()) {
        RunProtectedStep();
        std::lock_guard guard(m_stateMutex);
        ++m_steps;
    }
    {
        std::lock_guard guard(m_stateMutex);
        m_finished = true;
    }
    m_stateChanged.notify_all();
}

void TReadThread::Begin()
{
    m_testSeq = 0;
    std::lock_guard lock(LinkLock);
    m_cycle.PollFirstTerminals();
}

void TReadThread::RunProtectedStep()
{
    auto fail = [this](const char* message) {
        ThreadMode = 0;
        {
            std::lock_guard lock(LinkLock);
            m_cycle.ResetPortStates();
        }
        AssertLog(message, "U_LessThread", kStepFailureLocation);
    };
    try {
        RunStep();
    } catch (const SilentAbort&) {
    } catch (const std::exception& error) {
        fail(error.what());
    } catch (...) {
        fail("unknown failure");
    }
}

void TReadThread::RunStep()
{
    if (RunSpecialMode())
        return;
    std::unique_lock lock(LinkLock);
    if (m_cycle.ReceivePoll() && m_cycle.ProcessFrame()) {
        DispatchRequest(lock);
        if (lock.owns_lock())
            lock.unlock();
        // Answers that change nothing the list shows (the idle answer above all, from
        // every terminal at every poll) cost the main thread nothing.
        if (m_listChanged) {
            m_listChanged = false;
            m_mainThread.call([this] { m_view.SyncTerminalList(); });
        }
        return;
    }
    lock.unlock();
    m_cycle.WaitWhenIdle();
}

bool TReadThread::RunSpecialMode()
{
    switch (ThreadMode.load()) {
    case 1:
        RunTestPass();
        return true;
    case 2:
        RunDownload();
        return true;
    default:
        return false;
    }
}

void TReadThread::RunTestPass()
{
    ModeSnapshot mode = takeModeSnapshot();
    SelectPort(mode.port);
    const TIntArr& terminals = mode.terminals;
    if (terminals.empty()) {
        // Nothing to test: pause like an idle pass instead of turning the loop over.
        m_queue.sleepUnlessQuit(WaitTime.load());
        return;
    }
    for (std::int32_t terminal : terminals) {
        if (StopRequested())
            break;
        linkClock().sleepMs(1);
        auto number = static_cast<std::uint8_t>(terminal);
        WriteFrame(BuildTerminalFrame(number, kTypeTest));
        std::string answer = ReadFrame();
        int code = EvaluateTestAnswer(number, answer, m_testSeq);
        m_mainThread.call([this, terminal, code] { m_view.ShowTestResult(terminal, code); });
    }
}

void TReadThread::RunDownload()
{
    // Whatever the download comes to, a failure or an exception included, the thread
    // goes back to polling with the configured answer wait.
    struct DownloadEnd {
        TReadThread& thread;
        ~DownloadEnd()
        {
            ThreadMode = 0;
            WaitTime = static_cast<double>(WaitTimeSetting.load());
            try {
                thread.m_mainThread.call([this] { thread.m_view.ResetDownloadButton(); });
            } catch (...) {
            }
        }
    } end{*this};
    ModeSnapshot mode = takeModeSnapshot();
    SelectPort(mode.port);
    if (m_relay.RequestDownloadData() && m_download)
        m_download(mode.terminals, mode.categories);
}

void TReadThread::DispatchRequest(std::unique_lock<std::mutex>& lock)
{
    TMComDcj& port = m_cycle.currentPortRecord();
    TDcjXx& terminal = m_cycle.currentTerminal();
    int type = terminal.RequestType;
    if (type == 0)
        return;
    if (!keepsLastType(type))
        terminal.LastType = static_cast<std::uint8_t>(type);
    std::uint8_t number = TerminalNumber(terminal);
    if (type == kTypePowerOn) {
        SetTerminalLogin(number, "", "");
        // The restaurant's name comes through the relay, which may take LinkLock.
        lock.unlock();
        std::string reply = BuildTerminalFrame(number, kTypePowerOn);
        lock.lock();
        m_cycle.SendReply(reply);
    }
    if (m_cycle.ContinueScreens())
        return;
    if (!relayedAtOnce(type)) {
        std::string key(1, static_cast<char>(type));
        key += port.Payload;
        if (IsRepeatedRequest(CurrentPort, key))
            return;
    }
    lock.unlock();
    m_relay.ProcessRequest();
}

std::string TReadThread::BuildTerminalFrame(std::uint8_t terminal, int type)
{
    if (type == 0)
        return BuildShortFrame(terminal, 0);
    if (type == kTypeTest) {
        m_testSeq = NextTestSeq(m_testSeq);
        return BuildTestFrame(terminal, m_testSeq);
    }
    if (type != kTypePowerOn)
        return BuildShortFrame(terminal, type);
    std::string name;
    platform::clock::LocalDateTime now;
    if (!m_relay.ReadHotelName(name, now))
        return {};
    std::string frame{'\x00', static_cast<char>(terminal), static_cast<char>(255 - terminal),
        static_cast<char>(kTypePowerOn), static_cast<char>(255 - kTypePowerOn), '\x01', '\x01'};
    return CompleteFrame(frame + PowerOnText(name, now));
}

bool TReadThread::IsRepeatedRequest(int portIndex, const std::string& key)
{
    TMComDcj& port = Ports.at(static_cast<std::size_t>(portIndex));
    TDcjXx& terminal = port.Terminals.at(static_cast<std::size_t>(port.TerminalIndex));
    double window
        = !key.empty() && hasLongRepeatWindow(static_cast<std::uint8_t>(key[0])) ? kLongWindowMs : kShortWindowMs;
    double now = linkClock().nowMs();
    if (now < terminal.RequestTime + window && key == terminal.RequestKey && !terminal.Packets.empty()) {
        terminal.PacketIndex = 0;
        m_cycle.SendCurrentPacket();
        return true;
    }
    terminal.RequestKey = key;
    terminal.RequestTime = now;
    terminal.Packets.clear();
    return false;
}

void TReadThread::SetTerminalLogin(int terminal, const std::string& waiterCode, const std::string& waiterName)
{
    double now = linkClock().nowMs();
    for (TMComDcj& port : Ports) {
        for (TDcjXx& record : port.Terminals) {
            auto number = TryTerminalNumber(record.No);
            if (!number || *number != terminal)
                continue;
            char state = waiterCode.empty() ? '0' : '1';
            if (record.LoginState != state || record.WaiterName != waiterName)
                m_listChanged = true;
            record.LoginState = waiterCode.empty() ? '0' : '1';
            record.WaiterCode = waiterCode;
            record.WaiterName = waiterName;
            record.StateTime = now;
        }
    }
}

} // namespace tavrin
