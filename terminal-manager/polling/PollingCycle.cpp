#include "terminal-manager/polling/PollingCycle.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "platform/clock/Clock.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameAssembler.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkClock.h"
#include "terminal-manager/link/SerialLink.h"
#include "terminal-manager/polling/ReplyLayout.h"
#include "terminal-manager/polling/ThreadMessageQueue.h"

namespace tavrin {

namespace {

constexpr char kEnd = '\xFF';
constexpr int kMaxRetries = 2;
constexpr int kReceiveStepLocation = 127;
constexpr int kFirstPollLocation = 96;
constexpr int kWriteLocation = 451;
// A time-out is "more than WaitTime": wake just past the deadline, not on it.
constexpr double kPastDeadlineMs = 0.01;

} // namespace

PollingCycle::PollingCycle(TerminalTable& table, ThreadMessageQueue& queue)
    : m_table(table)
    , m_queue(queue)
{
}

PollingCycle::AwaitedFrame& PollingCycle::awaited(std::size_t port)
{
    if (m_awaited.size() < m_table.Ports.size())
        m_awaited.resize(m_table.Ports.size(), AwaitedFrame::None);
    return m_awaited[port];
}

TDcjXx& PollingCycle::currentTerminal()
{
    TMComDcj& port = currentPortRecord();
    return port.Terminals.at(static_cast<std::size_t>(port.TerminalIndex));
}

void PollingCycle::PollFirstTerminals()
{
    for (std::size_t p = 0; p < m_table.Ports.size(); ++p) {
        TMComDcj& port = m_table.Ports[p];
        if (port.Terminals.empty())
            continue;
        // One terminal number that is not a number must not keep the other ports,
        // or the thread, from starting.
        try {
            write(static_cast<int>(p), BuildShortFrame(TerminalNumber(port.Terminals.front()), kTypeNone));
        } catch (const std::exception& error) {
            AssertLog(error.what(), "U_LessThread", kFirstPollLocation);
        }
        port.Retries = 0;
        port.LinkState = 0;
    }
}

void PollingCycle::moveToNextPort()
{
    m_table.CurrentPort = (m_table.CurrentPort + 1) % std::max<int>(1, static_cast<int>(m_table.Ports.size()));
    // One pause per pass over the ports, whatever the pass came to: a first port that
    // times out on every visit (one that failed to open) must not keep it away.
    if (m_table.CurrentPort == 0)
        requestIdleWait();
}

void PollingCycle::write(int port, std::string_view frame)
{
    if (port < 0 || static_cast<std::size_t>(port) >= m_table.Ports.size()) {
        AssertLog("port index " + std::to_string(port) + " out of range", "MultCom_Operate", kWriteLocation);
        return;
    }
    TMComDcj& record = m_table.Ports[static_cast<std::size_t>(port)];
    if (!record.Handle)
        return;
    // A copy first: the frame may be the record's own LastFrame, which RecordWrite replaces.
    std::string bytes(frame);
    RecordWrite(record, bytes, linkClock().nowMs());
    m_writes.push_back({port, record.Handle, std::move(bytes), record.PortName});
}

void PollingCycle::FlushWrites()
{
    std::vector<PendingWrite> writes = std::exchange(m_writes, {});
    for (const PendingWrite& pending : writes)
        PortWrite(m_table, pending.handle, pending.frame, pending.portName);
    RecordDoneWrites();
}

void PollingCycle::RecordDoneWrites()
{
    std::vector<LineOutput::Done> done = m_table.PendingOutput.TakeDone();
    if (done.empty())
        return;
    // The answer wait runs from the moment the frame's last byte went to its line, which
    // for a line that made the frame wait for room is later than when it was sent.
    std::lock_guard lock(m_table.LinkLock);
    for (const LineOutput::Done& frame : done)
        for (TMComDcj& record : m_table.Ports)
            if (record.Handle == frame.handle && record.LastFrame == frame.frame)
                record.LastActivity = frame.at + TransmissionTime(frame.frame.size());
}

void PollingCycle::requestIdleWait() { m_idleWanted = true; }

void PollingCycle::ForgetReadyPorts() { m_onlyReadyPorts = false; }

PollingCycle::ReceivePlan PollingCycle::PrepareReceive()
{
    m_queue.drain();
    ReceivePlan plan;
    if (m_table.CurrentPort < 0 || static_cast<std::size_t>(m_table.CurrentPort) >= m_table.Ports.size()
        || m_table.ThreadMode.load() != ThreadModeValue::Polling) {
        // Nothing to work: pause as a pass over the ports does, instead of spinning.
        requestIdleWait();
        return plan;
    }
    TMComDcj& port = currentPortRecord();
    if (port.Terminals.empty()) {
        moveToNextPort();
        return plan;
    }
    plan.read = true;
    plan.port = m_table.CurrentPort;
    plan.handle = port.Handle;
    plan.lastActivity = port.LastActivity;
    plan.waitTime = m_table.WaitTime.load();
    // A frame still going out to the terminal has not started its answer wait.
    plan.outputWaiting = m_table.PendingOutput.Waiting(port.Handle.get());
    // After a wait on the ports, a port the wait did not find ready need not be asked
    // for a byte in this pass while its answer wait runs: nothing was waiting there a
    // moment ago.
    std::size_t index = static_cast<std::size_t>(m_table.CurrentPort);
    plan.quiet = m_onlyReadyPorts && (index >= m_readyPorts.size() || !m_readyPorts[index]);
    return plan;
}

PollingCycle::Received PollingCycle::ReadPlanned(const ReceivePlan& plan)
{
    Received received;
    if (!plan.read || plan.outputWaiting)
        return received;
    auto over = [&plan] { return linkClock().nowMs() - plan.lastActivity > plan.waitTime; };
    // A wait that is over is never taken for silence unread: whatever ran since the
    // last look (a relay, a slow step) may have let the terminal's bytes in.
    if (plan.quiet && !over())
        return received;
    received.byte = PortReadByte(plan.handle);
    if (received.byte.empty() && over()) {
        received.byte = PortReadByte(plan.handle);
        received.expired = received.byte.empty();
    }
    return received;
}

bool PollingCycle::ReceivePoll(const ReceivePlan& plan, const Received& received)
{
    if (!plan.read || plan.port != m_table.CurrentPort
        || static_cast<std::size_t>(m_table.CurrentPort) >= m_table.Ports.size())
        return false;
    try {
        TMComDcj& port = currentPortRecord();
        if (received.byte.empty()) {
            if (received.expired)
                HandleNoAnswer();
            else
                moveToNextPort();
            return false;
        }
        port.LastActivity = linkClock().nowMs();
        m_progressSinceWait = true;
        switch (AssembleByte(port.RxBuffer, static_cast<std::uint8_t>(received.byte[0]))) {
        case AssemblyStep::Complete:
            return true;
        case AssemblyStep::Overflow:
            HandleNoAnswer();
            return false;
        case AssemblyStep::Collecting:
            return false;
        }
        return false;
    } catch (const std::exception& error) {
        AssertLog(error.what(), "MultCom_Operate", kReceiveStepLocation);
        return false;
    }
}

bool PollingCycle::ProcessFrame()
{
    if (currentPortRecord().LinkState == 0)
        return ParseRequestFrame();
    CheckReplyAck();
    return false;
}

bool PollingCycle::ParseRequestFrame()
{
    TMComDcj& port = currentPortRecord();
    TDcjXx& terminal = currentTerminal();
    std::uint8_t number = TerminalNumber(terminal);
    std::uint8_t type = kTypeIdle;
    std::string payload;
    if (!ParseFrame(number, port.RxBuffer, "Rx" + port.PortName, type, payload) || type == kTypeNak) {
        HandleNoAnswer();
        return false;
    }
    if (type == kTypeIdle)
        return true;
    if (payload == std::string(1, kEnd)) {
        terminal.RequestType = type;
        return true;
    }
    if (payload.size() < 2) {
        HandleNoAnswer();
        return false;
    }
    int count = static_cast<unsigned char>(payload[0]);
    int packet = static_cast<unsigned char>(payload[1]);
    if (packet != port.PacketNo + 1 && packet != port.PacketNo) {
        HandleNoAnswer();
        return false;
    }
    if (count != packet) {
        if (packet == port.PacketNo + 1) {
            port.Payload += payload.substr(2);
            ++port.PacketNo;
        }
        if (type == kTypeOrder)
            terminal.RequestType = kTypeOrder;
        write(m_table.CurrentPort, BuildShortFrame(number, kTypeAck));
        port.Retries = 0;
        return false;
    }
    if (packet != port.PacketNo + 1) {
        HandleNoAnswer();
        return false;
    }
    terminal.RequestType = type;
    port.Payload += payload.substr(2);
    terminal.RecordLength = static_cast<int>(payload.size()) - 2;
    return true;
}

void PollingCycle::CheckReplyAck()
{
    TMComDcj& port = currentPortRecord();
    std::uint8_t type = kTypeIdle;
    std::string payload;
    bool accepted = ParseFrame(TerminalNumber(currentTerminal()), port.RxBuffer, "Rx" + port.PortName, type, payload);
    if (accepted && type != kTypeNak)
        SendNextPacket();
    else
        HandleNoAnswer();
}

void PollingCycle::SendNextPacket()
{
    TMComDcj& port = currentPortRecord();
    TDcjXx& terminal = currentTerminal();
    int i = terminal.PacketIndex;
    bool inScreen = awaited(static_cast<std::size_t>(m_table.CurrentPort)) == AwaitedFrame::ReplyPacket;
    if (inScreen && i % kPacketsPerScreen != 0 && i >= 0 && static_cast<std::size_t>(i) < terminal.Packets.size()) {
        port.Retries = 0;
        write(m_table.CurrentPort, BuildCurrentPacket(terminal));
        terminal.PacketIndex = i + 1;
        return;
    }
    if (inScreen && !terminal.RequestKey.empty() && isKeptReplyType(static_cast<unsigned char>(terminal.RequestKey[0])))
        terminal.RequestKey.clear();
    NextTerminal();
}

void PollingCycle::HandleNoAnswer()
{
    TMComDcj& port = currentPortRecord();
    if (port.LinkState == 0) {
        if (!port.Payload.empty() && port.Retries < kMaxRetries) {
            ++port.Retries;
            write(m_table.CurrentPort, BuildShortFrame(TerminalNumber(currentTerminal()), kTypeNak));
            moveToNextPort();
        } else {
            NextTerminal();
        }
        return;
    }
    if (port.Retries < kMaxRetries) {
        ++port.Retries;
        write(m_table.CurrentPort, port.LastFrame);
    } else {
        NextTerminal();
    }
}

void PollingCycle::NextTerminal()
{
    TMComDcj& port = currentPortRecord();
    port.Retries = 0;
    port.LinkState = 0;
    port.Payload.clear();
    port.PacketNo = 0;
    awaited(static_cast<std::size_t>(m_table.CurrentPort)) = AwaitedFrame::None;
    int count = std::max<int>(1, static_cast<int>(port.Terminals.size()));
    port.TerminalIndex = (port.TerminalIndex + 1) % count;
    if (!port.Terminals.empty()) {
        TDcjXx& terminal = currentTerminal();
        std::uint8_t number = TerminalNumber(terminal);
        if (terminal.QueuedCount > 0) {
            terminal.RequestType = kRequestMessageWaiting;
            write(m_table.CurrentPort, BuildShortFrame(number, kTypePrevScreen));
        } else {
            terminal.RequestType = kTypeNone;
            write(m_table.CurrentPort, BuildShortFrame(number, kTypeNone));
        }
    }
    moveToNextPort();
}

void PollingCycle::SendReply(const std::string& frame)
{
    currentPortRecord().LinkState = 1;
    awaited(static_cast<std::size_t>(m_table.CurrentPort)) = AwaitedFrame::SingleFrame;
    write(m_table.CurrentPort, frame);
}

std::string PollingCycle::BuildCurrentPacket(TDcjXx& terminal)
{
    std::size_t index = static_cast<std::size_t>(terminal.PacketIndex);
    return BuildDataFrame(TerminalNumber(terminal), terminal.LastType,
        static_cast<unsigned char>(terminal.Packets.size()), static_cast<unsigned char>(index + 1),
        terminal.Packets[index]);
}

void PollingCycle::SendCurrentPacket()
{
    TDcjXx& terminal = currentTerminal();
    if (terminal.PacketIndex < 0 || static_cast<std::size_t>(terminal.PacketIndex) >= terminal.Packets.size())
        return;
    std::string frame = BuildCurrentPacket(terminal);
    SendReply(frame);
    awaited(static_cast<std::size_t>(m_table.CurrentPort)) = AwaitedFrame::ReplyPacket;
    ++terminal.PacketIndex;
}

void PollingCycle::SendTextReply(std::string_view text)
{
    TDcjXx& terminal = currentTerminal();
    terminal.Packets = TextPackets(text);
    terminal.PacketIndex = 0;
    SendCurrentPacket();
}

int PollingCycle::LayoutAnswerRows(const std::vector<TTwoFlds>& lines, TDcjXx& terminal)
{
    terminal.Packets = LayoutPackets(lines);
    terminal.PacketIndex = 0;
    return static_cast<int>(terminal.Packets.size());
}

bool PollingCycle::ContinueScreens()
{
    TDcjXx& terminal = currentTerminal();
    int k = terminal.RequestType;
    if (k != kTypeNone && !isScreenCommand(k))
        return false;
    int count = static_cast<int>(terminal.Packets.size());
    if (k == kTypePrevScreen) {
        terminal.PacketIndex = PreviousScreenIndex(terminal.PacketIndex);
        SendCurrentPacket();
    } else if (k == kTypeNextScreen) {
        terminal.PacketIndex = NextScreenIndex(terminal.PacketIndex, count);
        SendCurrentPacket();
    }
    return true;
}

void PollingCycle::ResetPortStates()
{
    m_table.CurrentPort = 0;
    for (std::size_t p = 0; p < m_table.Ports.size(); ++p) {
        m_table.Ports[p].TerminalIndex = 0;
        m_table.Ports[p].Payload.clear();
        m_table.Ports[p].LinkState = 0;
        awaited(p) = AwaitedFrame::None;
    }
}

double PollingCycle::nearestDeadline() const
{
    double waitTime = m_table.WaitTime.load();
    // A frame that waits for room is given up at its line's write limit.
    std::optional<double> nearest = m_table.PendingOutput.NextLimit();
    if (nearest)
        *nearest += kPastDeadlineMs;
    for (const TMComDcj& port : m_table.Ports) {
        if (port.Terminals.empty() || !port.Handle || m_table.PendingOutput.Waiting(port.Handle.get()))
            continue;
        double deadline = port.LastActivity + waitTime + kPastDeadlineMs;
        nearest = nearest ? std::min(*nearest, deadline) : deadline;
    }
    // With no open port that has terminals, a pass is repeated once per answer wait.
    return nearest ? *nearest : linkClock().nowMs() + waitTime;
}

void PollingCycle::WaitWhenIdle()
{
    if (!m_idleWanted)
        return;
    m_idleWanted = false;
    m_onlyReadyPorts = false;
    // Once a pass, the lines that made frames wait for room take what they can now.
    m_progressSinceWait = m_table.PendingOutput.Service() || m_progressSinceWait;
    RecordDoneWrites();
    double deadline = 0;
    bool anyOpenPort = false;
    {
        std::lock_guard lock(m_table.LinkLock);
        deadline = nearestDeadline();
        anyOpenPort = std::any_of(
            m_table.Ports.begin(), m_table.Ports.end(), [](const TMComDcj& port) { return port.Handle != nullptr; });
    }
    double remaining = deadline - linkClock().nowMs();
    if (remaining <= 0)
        return;
    // A port that keeps reporting input, room or a hang-up while the passes read and
    // write nothing there (a station unplugged, bytes on a port without terminals)
    // would end every wait at once: after such a wake-up the next pause sleeps to the
    // deadline.
    bool wokeForNothing = m_lastWaitWoke && !m_progressSinceWait;
    m_progressSinceWait = false;
    if (anyOpenPort && !wokeForNothing) {
        m_lastWaitWoke = WaitForAnyInput(m_table, remaining, m_queue.quitDescriptor(), &m_readyPorts);
        // The pass that follows asks the ports that were ready, and of the others only
        // those whose answer wait has ended; after a time-out none was ready.
        m_onlyReadyPorts = true;
    } else {
        m_lastWaitWoke = false;
        m_queue.sleepUnlessQuit(remaining);
    }
}

} // namespace tavrin
