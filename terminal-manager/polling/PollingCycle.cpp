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

PollingCycle::PollingCycle(TerminalTable& table, ThreadLines& lines, ThreadMessageQueue& queue)
    : m_table(table)
    , m_lines(lines)
    , m_queue(queue)
{
}

PollingCycle::AwaitedFrame& PollingCycle::awaited(const Records& records, std::size_t port)
{
    if (m_awaited.size() < records.Ports.size())
        m_awaited.resize(records.Ports.size(), AwaitedFrame::None);
    return m_awaited[port];
}

TDcjXx& PollingCycle::currentTerminal(Records& records)
{
    TMComDcj& port = currentPortRecord(records);
    return port.Terminals.at(static_cast<std::size_t>(port.TerminalIndex));
}

void PollingCycle::PollFirstTerminals(Records& records)
{
    for (std::size_t p = 0; p < records.Ports.size(); ++p) {
        TMComDcj& port = records.Ports[p];
        if (port.Terminals.empty())
            continue;
        // One terminal number that is not a number must not keep the other ports,
        // or the thread, from starting.
        try {
            write(records, static_cast<int>(p), BuildShortFrame(TerminalNumber(port.Terminals.front()), kTypeNone));
        } catch (const std::exception& error) {
            AssertLog(error.what(), "U_LessThread", kFirstPollLocation);
        }
        port.Retries = 0;
        port.LinkState = 0;
    }
}

void PollingCycle::moveToNextPort(Records& records)
{
    records.CurrentPort = (records.CurrentPort + 1) % std::max<int>(1, static_cast<int>(records.Ports.size()));
    // One pause per pass over the ports, whatever the pass came to: a first port that
    // times out on every visit (one that failed to open) must not keep it away.
    if (records.CurrentPort == 0)
        requestIdleWait();
}

void PollingCycle::write(Records& records, int port, std::string_view frame)
{
    if (port < 0 || static_cast<std::size_t>(port) >= records.Ports.size()) {
        AssertLog("port index " + std::to_string(port) + " out of range", "MultCom_Operate", kWriteLocation);
        return;
    }
    TMComDcj& record = records.Ports[static_cast<std::size_t>(port)];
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
        PortWrite(m_lines, pending.handle, pending.frame, pending.portName);
    RecordDoneWrites();
}

void PollingCycle::RecordDoneWrites()
{
    std::vector<LineOutput::Done> done = m_lines.PendingOutput.TakeDone();
    if (done.empty())
        return;
    // The answer wait runs from the moment the frame's last byte went to its line, which
    // for a line that made the frame wait for room is later than when it was sent.
    TerminalTable::Locked records = m_table.lock({});
    for (const LineOutput::Done& frame : done)
        for (TMComDcj& record : records->Ports)
            if (record.Handle == frame.handle && record.LastFrame == frame.frame)
                record.LastActivity = frame.at + TransmissionTime(frame.frame.size());
}

void PollingCycle::requestIdleWait() { m_idleWanted = true; }

void PollingCycle::ForgetReadyPorts() { m_onlyReadyPorts = false; }

PollingCycle::ReceivePlan PollingCycle::PrepareReceive(Records& records)
{
    m_queue.drain();
    ReceivePlan plan;
    if (records.CurrentPort < 0 || static_cast<std::size_t>(records.CurrentPort) >= records.Ports.size()
        || m_table.ThreadMode() != ThreadModeValue::Polling) {
        // Nothing to work: pause as a pass over the ports does, instead of spinning.
        requestIdleWait();
        return plan;
    }
    TMComDcj& port = currentPortRecord(records);
    if (port.Terminals.empty()) {
        moveToNextPort(records);
        return plan;
    }
    plan.read = true;
    plan.port = records.CurrentPort;
    plan.handle = port.Handle;
    plan.lastActivity = port.LastActivity;
    plan.waitTime = m_table.WaitTime();
    // A frame still going out to the terminal has not started its answer wait.
    plan.outputWaiting = m_lines.PendingOutput.Waiting(port.Handle.get());
    // After a wait on the ports, a port the wait did not find ready need not be asked
    // for a byte in this pass while its answer wait runs: nothing was waiting there a
    // moment ago.
    std::size_t index = static_cast<std::size_t>(records.CurrentPort);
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
    received.byte = PortReadByte(m_lines, plan.handle);
    if (received.byte.empty() && over()) {
        received.byte = PortReadByte(m_lines, plan.handle);
        received.expired = received.byte.empty();
    }
    return received;
}

bool PollingCycle::ReceivePoll(Records& records, const ReceivePlan& plan, const Received& received)
{
    if (!plan.read || plan.port != records.CurrentPort
        || static_cast<std::size_t>(records.CurrentPort) >= records.Ports.size())
        return false;
    try {
        TMComDcj& port = currentPortRecord(records);
        if (received.byte.empty()) {
            if (received.expired)
                HandleNoAnswer(records);
            else
                moveToNextPort(records);
            return false;
        }
        port.LastActivity = linkClock().nowMs();
        m_progressed.insert(plan.handle.get());
        switch (AssembleByte(port.RxBuffer, static_cast<std::uint8_t>(received.byte[0]))) {
        case AssemblyStep::Complete:
            return true;
        case AssemblyStep::Overflow:
            HandleNoAnswer(records);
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

bool PollingCycle::ProcessFrame(Records& records)
{
    if (currentPortRecord(records).LinkState == 0)
        return ParseRequestFrame(records);
    CheckReplyAck(records);
    return false;
}

bool PollingCycle::ParseRequestFrame(Records& records)
{
    TMComDcj& port = currentPortRecord(records);
    TDcjXx& terminal = currentTerminal(records);
    std::uint8_t number = TerminalNumber(terminal);
    std::uint8_t type = kTypeIdle;
    std::string payload;
    if (!ParseFrame(number, port.RxBuffer, "Rx" + port.PortName, type, payload) || type == kTypeNak) {
        HandleNoAnswer(records);
        return false;
    }
    if (type == kTypeIdle)
        return true;
    if (payload == std::string(1, kEnd)) {
        terminal.RequestType = type;
        return true;
    }
    if (payload.size() < 2) {
        HandleNoAnswer(records);
        return false;
    }
    int count = static_cast<unsigned char>(payload[0]);
    int packet = static_cast<unsigned char>(payload[1]);
    if (packet != port.PacketNo + 1 && packet != port.PacketNo) {
        HandleNoAnswer(records);
        return false;
    }
    if (count != packet) {
        if (packet == port.PacketNo + 1) {
            port.Payload += payload.substr(2);
            ++port.PacketNo;
        }
        if (type == kTypeOrder)
            terminal.RequestType = kTypeOrder;
        write(records, records.CurrentPort, BuildShortFrame(number, kTypeAck));
        port.Retries = 0;
        return false;
    }
    if (packet != port.PacketNo + 1) {
        HandleNoAnswer(records);
        return false;
    }
    terminal.RequestType = type;
    port.Payload += payload.substr(2);
    terminal.RecordLength = static_cast<int>(payload.size()) - 2;
    return true;
}

void PollingCycle::CheckReplyAck(Records& records)
{
    TMComDcj& port = currentPortRecord(records);
    std::uint8_t type = kTypeIdle;
    std::string payload;
    bool accepted
        = ParseFrame(TerminalNumber(currentTerminal(records)), port.RxBuffer, "Rx" + port.PortName, type, payload);
    if (accepted && type != kTypeNak)
        SendNextPacket(records);
    else
        HandleNoAnswer(records);
}

void PollingCycle::SendNextPacket(Records& records)
{
    TMComDcj& port = currentPortRecord(records);
    TDcjXx& terminal = currentTerminal(records);
    int i = terminal.PacketIndex;
    bool inScreen = awaited(records, static_cast<std::size_t>(records.CurrentPort)) == AwaitedFrame::ReplyPacket;
    if (inScreen && i % kPacketsPerScreen != 0 && i >= 0 && static_cast<std::size_t>(i) < terminal.Packets.size()) {
        port.Retries = 0;
        write(records, records.CurrentPort, BuildCurrentPacket(terminal));
        terminal.PacketIndex = i + 1;
        return;
    }
    if (inScreen && !terminal.RequestKey.empty() && isKeptReplyType(static_cast<unsigned char>(terminal.RequestKey[0])))
        terminal.RequestKey.clear();
    NextTerminal(records);
}

void PollingCycle::HandleNoAnswer(Records& records)
{
    TMComDcj& port = currentPortRecord(records);
    if (port.LinkState == 0) {
        if (!port.Payload.empty() && port.Retries < kMaxRetries) {
            ++port.Retries;
            write(records, records.CurrentPort, BuildShortFrame(TerminalNumber(currentTerminal(records)), kTypeNak));
            moveToNextPort(records);
        } else {
            NextTerminal(records);
        }
        return;
    }
    if (port.Retries < kMaxRetries) {
        ++port.Retries;
        write(records, records.CurrentPort, port.LastFrame);
    } else {
        NextTerminal(records);
    }
}

void PollingCycle::NextTerminal(Records& records)
{
    TMComDcj& port = currentPortRecord(records);
    port.Retries = 0;
    port.LinkState = 0;
    port.Payload.clear();
    port.PacketNo = 0;
    awaited(records, static_cast<std::size_t>(records.CurrentPort)) = AwaitedFrame::None;
    int count = std::max<int>(1, static_cast<int>(port.Terminals.size()));
    port.TerminalIndex = (port.TerminalIndex + 1) % count;
    if (!port.Terminals.empty()) {
        TDcjXx& terminal = currentTerminal(records);
        std::uint8_t number = TerminalNumber(terminal);
        if (terminal.QueuedCount > 0) {
            terminal.RequestType = kRequestMessageWaiting;
            write(records, records.CurrentPort, BuildShortFrame(number, kTypePrevScreen));
        } else {
            terminal.RequestType = kTypeNone;
            write(records, records.CurrentPort, BuildShortFrame(number, kTypeNone));
        }
    }
    moveToNextPort(records);
}

void PollingCycle::SendReply(Records& records, const std::string& frame)
{
    currentPortRecord(records).LinkState = 1;
    awaited(records, static_cast<std::size_t>(records.CurrentPort)) = AwaitedFrame::SingleFrame;
    write(records, records.CurrentPort, frame);
}

std::string PollingCycle::BuildCurrentPacket(TDcjXx& terminal)
{
    std::size_t index = static_cast<std::size_t>(terminal.PacketIndex);
    return BuildDataFrame(TerminalNumber(terminal), terminal.LastType,
        static_cast<unsigned char>(terminal.Packets.size()), static_cast<unsigned char>(index + 1),
        terminal.Packets[index]);
}

void PollingCycle::SendCurrentPacket(Records& records)
{
    TDcjXx& terminal = currentTerminal(records);
    if (terminal.PacketIndex < 0 || static_cast<std::size_t>(terminal.PacketIndex) >= terminal.Packets.size())
        return;
    std::string frame = BuildCurrentPacket(terminal);
    SendReply(records, frame);
    awaited(records, static_cast<std::size_t>(records.CurrentPort)) = AwaitedFrame::ReplyPacket;
    ++terminal.PacketIndex;
}

void PollingCycle::SendTextReply(Records& records, std::string_view text)
{
    TDcjXx& terminal = currentTerminal(records);
    terminal.Packets = TextPackets(text);
    terminal.PacketIndex = 0;
    SendCurrentPacket(records);
}

int PollingCycle::LayoutAnswerRows(const std::vector<TTwoFlds>& lines, TDcjXx& terminal)
{
    terminal.Packets = LayoutPackets(lines);
    terminal.PacketIndex = 0;
    return static_cast<int>(terminal.Packets.size());
}

bool PollingCycle::ContinueScreens(Records& records)
{
    TDcjXx& terminal = currentTerminal(records);
    int k = terminal.RequestType;
    if (k != kTypeNone && !isScreenCommand(k))
        return false;
    int count = static_cast<int>(terminal.Packets.size());
    if (k == kTypePrevScreen) {
        terminal.PacketIndex = PreviousScreenIndex(terminal.PacketIndex);
        SendCurrentPacket(records);
    } else if (k == kTypeNextScreen) {
        terminal.PacketIndex = NextScreenIndex(terminal.PacketIndex, count);
        SendCurrentPacket(records);
    }
    return true;
}

void PollingCycle::ResetPortStates(Records& records)
{
    records.CurrentPort = 0;
    for (std::size_t p = 0; p < records.Ports.size(); ++p) {
        records.Ports[p].TerminalIndex = 0;
        records.Ports[p].Payload.clear();
        records.Ports[p].LinkState = 0;
        awaited(records, p) = AwaitedFrame::None;
    }
}

double PollingCycle::nearestDeadline(const Records& records) const
{
    double waitTime = m_table.WaitTime();
    // A frame that waits for room is given up at its line's write limit.
    std::optional<double> nearest = m_lines.PendingOutput.NextLimit();
    if (nearest)
        *nearest += kPastDeadlineMs;
    for (const TMComDcj& port : records.Ports) {
        if (port.Terminals.empty() || !port.Handle || m_lines.PendingOutput.Waiting(port.Handle.get()))
            continue;
        double deadline = port.LastActivity + waitTime + kPastDeadlineMs;
        nearest = nearest ? std::min(*nearest, deadline) : deadline;
    }
    // With no open port that has terminals, a pass is repeated once per answer wait.
    return nearest ? *nearest : linkClock().nowMs() + waitTime;
}

bool PollingCycle::updateLeftOut(const Records& records)
{
    bool anyToWaitOn = false;
    std::set<const platform::serial::Port*> open;
    for (std::size_t p = 0; p < records.Ports.size(); ++p) {
        const platform::serial::Port* port = records.Ports[p].Handle.get();
        if (!port)
            continue;
        open.insert(port);
        if (m_progressed.count(port))
            m_leftOut.erase(port);
        else if (p < m_readyPorts.size() && m_readyPorts[p])
            m_leftOut.insert(port);
        anyToWaitOn = anyToWaitOn || !m_leftOut.count(port);
    }
    std::erase_if(m_leftOut, [&open](const platform::serial::Port* port) { return !open.count(port); });
    m_progressed.clear();
    m_readyPorts.clear();
    return anyToWaitOn;
}

void PollingCycle::WaitWhenIdle()
{
    if (!m_idleWanted)
        return;
    m_idleWanted = false;
    m_onlyReadyPorts = false;
    // Once a pass, the lines that made frames wait for room take what they can now.
    for (const platform::serial::Port* port : m_lines.PendingOutput.Service())
        m_progressed.insert(port);
    RecordDoneWrites();
    double deadline = 0;
    bool anyToWaitOn = false;
    {
        TerminalTable::Locked records = m_table.lock({});
        deadline = nearestDeadline(*records);
        // A port that reports input, room or a hang-up while the passes read and write
        // nothing there (a station unplugged) would end every wait at once: it is left
        // out, and the wait looks at the other ports until its own deadline.
        anyToWaitOn = updateLeftOut(*records);
    }
    double remaining = deadline - linkClock().nowMs();
    if (remaining <= 0)
        return;
    if (anyToWaitOn) {
        WaitForAnyInput(m_table, m_lines, remaining, m_queue.quitDescriptor(), &m_readyPorts, &m_leftOut);
        // The pass that follows asks the ports that were ready, and of the others only
        // those whose answer wait has ended; after a time-out none was ready.
        m_onlyReadyPorts = true;
    } else {
        m_queue.sleepUnlessQuit(remaining);
    }
}

} // namespace tavrin
