#include "terminal-manager/polling/PollingSteps.h"

#include "platform/clock/Clock.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkClock.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/SerialLink.h"
#include "terminal-manager/polling/IMainThreadCalls.h"
#include "terminal-manager/polling/IPollingView.h"
#include "terminal-manager/polling/ITransInter.h"
#include "terminal-manager/polling/LinkTest.h"
#include "terminal-manager/polling/PowerOnReply.h"

#include <algorithm>

namespace tavrin {

namespace {

constexpr int kStepFailureLocation = 88;

} // namespace

PollingSteps::PollingSteps(
    TerminalTable& table, ITransInter& relay, IMainThreadCalls& mainThread, IPollingView& view, StopCheck stopRequested)
    : m_table(table)
    , m_relay(relay)
    , m_mainThread(mainThread)
    , m_view(view)
    , m_stopRequested(std::move(stopRequested))
    , m_queue(linkClock())
    , m_lines(m_table)
    , m_cycle(m_table, m_lines, m_queue)
{
    // A frame the link test or the download waits to see out never holds the stop.
    m_lines.PendingOutput.SetWakeDescriptor(m_queue.quitDescriptor());
}

PollingSteps::~PollingSteps() = default;

void PollingSteps::Begin()
{
    m_testSeq = 0;
    {
        TerminalTable::Locked records = lockRecords();
        m_cycle.PollFirstTerminals(*records);
    }
    m_cycle.FlushWrites();
}

void PollingSteps::RunProtectedStep()
{
    auto fail = [this](const char* message) {
        // What the step sent before it failed goes out, as it would have when sent.
        m_cycle.FlushWrites();
        m_table.SetThreadMode(ThreadModeValue::Polling);
        {
            TerminalTable::Locked records = lockRecords();
            m_cycle.ResetPortStates(*records);
        }
        AssertLog(message, "U_LessThread", kStepFailureLocation);
    };
    try {
        RunStep();
    } catch (const SilentAbort&) {
        // A step that ends itself this way asks for no entry and no reset.
    } catch (const std::exception& error) {
        fail(error.what());
    } catch (...) {
        fail("unknown failure");
    }
}

void PollingSteps::RunStep()
{
    if (RunSpecialMode())
        return;
    const PollingCycle::ReceivePlan plan = PlanReceive();
    const PollingCycle::Received received = m_cycle.ReadPlanned(plan);
    const std::optional<Dispatched> dispatched = TakeReceived(plan, received);
    if (!dispatched) {
        m_cycle.FlushWrites();
        m_cycle.WaitWhenIdle();
        return;
    }
    bool waited = FinishRequest(*dispatched);
    m_cycle.FlushWrites();
    // Answers that change nothing the list shows (the idle answer above all, from
    // every terminal at every poll) cost the main thread nothing.
    if (m_listChanged) {
        m_listChanged = false;
        m_mainThread.call([this] { m_view.SyncTerminalList(); });
        waited = true;
    }
    // Bytes may have come to any port while the thread waited for others.
    if (waited)
        m_cycle.ForgetReadyPorts();
}

PollingCycle::ReceivePlan PollingSteps::PlanReceive()
{
    TerminalTable::Locked records = lockRecords();
    return m_cycle.PrepareReceive(*records);
}

std::optional<PollingSteps::Dispatched> PollingSteps::TakeReceived(
    const PollingCycle::ReceivePlan& plan, const PollingCycle::Received& received)
{
    TerminalTable::Locked records = lockRecords();
    if (!m_cycle.ReceivePoll(*records, plan, received) || !m_cycle.ProcessFrame(*records))
        return std::nullopt;
    return DispatchRequest(*records);
}

bool PollingSteps::RunSpecialMode()
{
    switch (m_table.ThreadMode()) {
    case ThreadModeValue::LinkTest:
        RunTestPass();
        return true;
    case ThreadModeValue::Download:
        RunDownload();
        return true;
    default:
        return false;
    }
}

void PollingSteps::RunTestPass()
{
    // The pages change the mode's inputs on the main thread; a mode works on a copy.
    TerminalTable::ModeInputs mode = m_table.CopyModeInputs();
    SelectPort(m_table, m_lines, mode.port);
    const TIntArr& terminals = mode.terminals;
    if (terminals.empty()) {
        // Nothing to test: pause like an idle pass instead of turning the loop over.
        m_queue.sleepUnlessQuit(m_table.WaitTime());
        return;
    }
    for (std::int32_t terminal : terminals) {
        if (stopRequested())
            break;
        linkClock().sleepMs(1);
        auto number = static_cast<std::uint8_t>(terminal);
        WriteFrame(m_lines, BuildTerminalFrame(number, kTypeTest));
        std::string answer = ReadFrame(m_lines);
        int code = EvaluateTestAnswer(number, answer, m_testSeq);
        m_mainThread.call([this, terminal, code] { m_view.ShowTestResult(terminal, code); });
    }
}

void PollingSteps::RunDownload()
{
    // Whatever the download comes to, a failure or an exception included, the thread
    // goes back to polling with the configured answer wait.
    struct DownloadEnd {
        PollingSteps& steps;
        ~DownloadEnd()
        {
            steps.m_table.SetThreadMode(ThreadModeValue::Polling);
            steps.m_table.SetWaitTime(static_cast<double>(steps.m_table.WaitTimeSetting()));
            try {
                steps.m_mainThread.call([this] { steps.m_view.ResetDownloadButton(); });
            } catch (const std::exception& error) {
                AssertLog(
                    std::string("download button not reset: ") + error.what(), "U_LessThread", kStepFailureLocation);
            } catch (...) {
                AssertLog("download button not reset", "U_LessThread", kStepFailureLocation);
            }
        }
    } end{*this};
    TerminalTable::ModeInputs mode = m_table.CopyModeInputs();
    SelectPort(m_table, m_lines, mode.port);
    if (m_relay.RequestDownloadData(m_table) && m_download)
        m_download(mode.terminals, mode.categories);
}

PollingSteps::Dispatched PollingSteps::DispatchRequest(Records& records)
{
    TDcjXx& terminal = PollingCycle::currentTerminal(records);
    int type = terminal.RequestType;
    if (type == kTypeNone)
        return {};
    if (!keepsLastType(type))
        terminal.LastType = static_cast<std::uint8_t>(type);
    const TMComDcj& port = PollingCycle::currentPortRecord(records);
    Dispatched dispatched{Dispatched::Next::Relay,
        {records.CurrentPort, port.TerminalIndex, port.PortName, terminal.No, port.Payload,
            static_cast<std::uint8_t>(type), TerminalNumber(terminal), terminal.RecordLength}};
    if (type == kTypePowerOn) {
        // Logged off at once; the reply and the host's part follow without the lock.
        SetTerminalLogin(records, dispatched.request.number, "", "");
        dispatched.next = Dispatched::Next::PowerOnReply;
        return dispatched;
    }
    if (m_cycle.ContinueScreens(records))
        dispatched.next = Dispatched::Next::Nothing;
    else if (type == kRequestMessageWaiting) {
        SendQueuedMessage(records);
        dispatched.next = Dispatched::Next::Nothing;
    } else if (!relayedAtOnce(type)) {
        std::string key(1, static_cast<char>(type));
        key += dispatched.request.payload;
        if (IsRepeatedRequest(records, records.CurrentPort, key))
            dispatched.next = Dispatched::Next::Nothing;
    }
    return dispatched;
}

bool PollingSteps::FinishRequest(const Dispatched& dispatched)
{
    if (dispatched.next == Dispatched::Next::Nothing)
        return false;
    // A power-on reply goes out before the host hears of the request, and the request
    // goes on only while the terminal that asked is still the current one.
    if (dispatched.next == Dispatched::Next::PowerOnReply && !SendPowerOnReply(dispatched.request))
        return true;
    m_cycle.FlushWrites();
    RelayOutcome outcome = m_relay.Relay(dispatched.request);
    TerminalTable::Locked records = lockRecords();
    ApplyOutcome(*records, dispatched.request, outcome);
    return true;
}

bool PollingSteps::SendPowerOnReply(const RelayRequest& request)
{
    // The restaurant's name is read from the host's file, without the lock.
    std::string reply = BuildTerminalFrame(request.number, kTypePowerOn);
    TerminalTable::Locked records = lockRecords();
    if (!IsCurrentRequester(*records, request))
        return false;
    m_cycle.SendReply(*records, reply);
    return true;
}

bool PollingSteps::IsCurrentRequester(const Records& records, const RelayRequest& request)
{
    // Only this thread moves the cycle on, so the terminal that asked is still the
    // current one, unless the port table was replaced while the lock was let go.
    if (request.port != records.CurrentPort || static_cast<std::size_t>(request.port) >= records.Ports.size())
        return false;
    const TMComDcj& port = records.Ports[static_cast<std::size_t>(request.port)];
    if (request.terminal != port.TerminalIndex || static_cast<std::size_t>(request.terminal) >= port.Terminals.size())
        return false;
    return port.PortName == request.portName
        && port.Terminals[static_cast<std::size_t>(request.terminal)].No == request.terminalNo;
}

void PollingSteps::SendQueuedMessage(Records& records)
{
    TDcjXx& terminal = PollingCycle::currentTerminal(records);
    if (terminal.QueuedFrames.empty()) {
        terminal.QueuedCount = 0;
        return;
    }
    m_cycle.SendReply(records, terminal.QueuedFrames.front());
    terminal.QueuedCount = std::max(terminal.QueuedCount - 1, 0);
    terminal.QueuedFrames.erase(terminal.QueuedFrames.begin());
}

void PollingSteps::ApplyOutcome(Records& records, const RelayRequest& request, const RelayOutcome& outcome)
{
    if (!IsCurrentRequester(records, request))
        return;
    TDcjXx& terminal = PollingCycle::currentTerminal(records);
    if (!outcome.requestLine.empty())
        terminal.RequestLine = outcome.requestLine;
    switch (outcome.kind) {
    case RelayOutcome::Kind::Nothing:
        return;
    case RelayOutcome::Kind::Rows:
        if (outcome.forgetRequest)
            terminal.RequestKey.clear();
        m_cycle.LayoutAnswerRows(outcome.rows, terminal);
        m_cycle.SendCurrentPacket(records);
        return;
    case RelayOutcome::Kind::Login:
        if (outcome.setsLogin)
            SetTerminalLogin(records, request.number, outcome.waiterCode, outcome.waiterName);
        m_cycle.SendReply(records, outcome.frame);
        return;
    case RelayOutcome::Kind::Busy:
        m_cycle.SendTextReply(records, outcome.text);
        if (outcome.forgetRequest)
            terminal.RequestKey.clear();
        return;
    case RelayOutcome::Kind::Ack:
        m_cycle.SendReply(records, outcome.frame);
        return;
    }
}

std::string PollingSteps::BuildTerminalFrame(std::uint8_t terminal, int type)
{
    if (type == kTypeNone)
        return BuildShortFrame(terminal, kTypeNone);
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

bool PollingSteps::IsRepeatedRequest(Records& records, int portIndex, const std::string& key)
{
    TMComDcj& port = records.Ports.at(static_cast<std::size_t>(portIndex));
    TDcjXx& terminal = port.Terminals.at(static_cast<std::size_t>(port.TerminalIndex));
    double window = repeatWindowMs(key.empty() ? kTypeNone : static_cast<unsigned char>(key[0]));
    double now = linkClock().nowMs();
    if (now < terminal.RequestTime + window && key == terminal.RequestKey && !terminal.Packets.empty()) {
        terminal.PacketIndex = 0;
        m_cycle.SendCurrentPacket(records);
        return true;
    }
    terminal.RequestKey = key;
    terminal.RequestTime = now;
    terminal.Packets.clear();
    return false;
}

void PollingSteps::SetTerminalLogin(
    Records& records, int terminal, const std::string& waiterCode, const std::string& waiterName)
{
    double now = linkClock().nowMs();
    for (TMComDcj& port : records.Ports) {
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
