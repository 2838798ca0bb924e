#include "terminal-manager/link/SerialLink.h"

#include "platform/clock/Clock.h"
#include "platform/event/NamedEvent.h"
#include "platform/serial/MappedPortOpener.h"
#include "platform/serial/Port.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameAssembler.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkClock.h"
#include "terminal-manager/link/MessageSink.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/StatusSink.h"
#include "terminal-manager/link/TraceSink.h"

#include <atomic>
#include <cmath>
#include <utility>

namespace tavrin {

using platform::serial::Port;
using platform::serial::PurgeBuffers;
using platform::text::utf8ToGbk;

// The records for the operations below that copy handles out of the table or put them in.
struct SerialLinkRecords {
    static TerminalTable::Locked lock(TerminalTable& table) { return table.lock({}); }
};

namespace {

constexpr const char* kUnit = "MultCom_Operate";
constexpr int kReadLocation = 488;

std::atomic<platform::serial::PortOpener*> g_opener{nullptr};

double now() { return linkClock().nowMs(); }

// The map is read beside the program as it lies at the time of the open.
class BesideTheProgram final : public platform::serial::PortOpener {
public:
    std::unique_ptr<Port> open(std::string_view portName, platform::error::Error* error) override
    {
        return platform::serial::MappedPortOpener(programFolder()).open(portName, error);
    }
};

enum class ByteRead { Byte, Nothing, Failed, Skipped };

// The shared read of both families: errors cleared with the input count, a
// backlog beyond 4096 bytes thrown away, otherwise one byte.
ByteRead readOneByte(LineFailures& failures, Port& port, int location, char& byte)
{
    std::optional<std::size_t> waiting = port.clearErrors();
    if (!waiting) {
        failures.Failed(port, port.errorString(), location);
        return ByteRead::Failed;
    }
    failures.Worked(port, location);
    if (*waiting == 0)
        return ByteRead::Nothing;
    if (*waiting > kMaxWaitingInput) {
        port.purge(PurgeBuffers::Input);
        return ByteRead::Nothing;
    }
    std::optional<std::size_t> got = port.read(&byte, 1);
    if (!got) {
        failures.Failed(port, port.errorString(), location);
        return ByteRead::Failed;
    }
    return *got == 1 ? ByteRead::Byte : ByteRead::Nothing;
}

// True when the single-port operations may go on: the event is signalled, or
// waiting for it failed in another way than a time-out.
bool portEventAllows(const ThreadLines& lines)
{
    if (!lines.PortEvent)
        return true;
    return lines.PortEvent->wait(kPortEventWaitMs) != platform::event::EventWait::TimedOut;
}

ByteRead selectedReadByte(ThreadLines& lines, char& byte)
{
    PortHandle port = lines.SelectedHandle;
    if (!port)
        return ByteRead::Nothing;
    if (!portEventAllows(lines))
        return ByteRead::Skipped;
    return readOneByte(lines.Failures, *port, kReadLocation, byte);
}

void showResponseTime(ThreadLines& lines)
{
    double delay = std::nearbyint(now() - lines.TxEndTime);
    if (delay <= 0)
        return;
    // Only a text that differs from the one shown goes to the main thread; the same
    // interval answer after answer changes nothing on the screen.
    auto value = static_cast<long long>(delay);
    StatusSink* sink = statusSink();
    if (!sink || (value == lines.ShownResponseTime && sink == lines.ShownOn))
        return;
    lines.ShownResponseTime = value;
    lines.ShownOn = sink;
    sink->statusText(1, utf8ToGbk(" 最后响应时间间隔: ") + std::to_string(value) + utf8ToGbk(" 毫秒"));
}

// Until the silence after the last byte exceeds SilenceLimit: blocks on the port
// for the rest of it (plus the millisecond the limit must be exceeded by).
void waitForMoreInput(const ThreadLines& lines, double silenceStart)
{
    double remaining = silenceStart + lines.SilenceLimit - now() + 1;
    if (remaining < 1)
        remaining = 1;
    PortHandle port = lines.SelectedHandle;
    if (port)
        port->waitReadable(remaining);
    else
        linkClock().sleepMs(remaining);
}

} // namespace

double TransmissionTime(std::size_t frameLength) { return (static_cast<double>(frameLength) + 8) / 900.0 * 1000.0; }

void setPortOpener(platform::serial::PortOpener* opener) { g_opener = opener; }

platform::serial::PortOpener& portOpener()
{
    if (platform::serial::PortOpener* opener = g_opener.load())
        return *opener;
    static BesideTheProgram besideTheProgram;
    return besideTheProgram;
}

bool CreatePortEvent(ThreadLines& lines, const std::string& folder)
{
    platform::error::Error error;
    lines.PortEvent = platform::event::NamedEvent::openOrCreate(kPortEventName, true, folder, &error);
    if (!lines.PortEvent)
        AssertLog(error.text(), kUnit, 0);
    return lines.PortEvent != nullptr;
}

bool CreatePortEvent(ThreadLines& lines)
{
    return CreatePortEvent(lines, platform::event::NamedEvent::defaultFolder());
}

void ClosePortEvent(ThreadLines& lines) { lines.PortEvent.reset(); }

PortHandle OpenPort(std::string_view name)
{
    platform::error::Error error;
    std::unique_ptr<Port> port = portOpener().open(name, &error);
    if (!port) {
        AssertLog(error.text(), kUnit, 0);
        messageSink().messageBox(
            utf8ToGbk("打开通信端口(") + std::string(name) + utf8ToGbk(")错误!"), utf8ToGbk("提示"));
        return {};
    }
    if (!port->setLineSettings(platform::serial::LineSettings{})) {
        AssertLog(port->errorString(), kUnit, 0);
        messageSink().messageBox(
            utf8ToGbk("通信端口(") + std::string(name) + utf8ToGbk(")设置错误!"), utf8ToGbk("提示"));
        return {};
    }
    return PortHandle(std::move(port));
}

void OpenAllPorts(TerminalTable& table)
{
    // Opening shows message boxes, which must not happen under the lock.
    std::vector<std::string> names = table.PortNames();
    std::vector<PortHandle> handles;
    for (const std::string& name : names)
        handles.push_back(OpenPort(name));
    // A handle the record held before goes with `handles`, after the lock is let go:
    // closing a line can wait for output it never takes.
    TerminalTable::Locked records = SerialLinkRecords::lock(table);
    for (size_t i = 0; i < handles.size() && i < records->Ports.size(); ++i)
        std::swap(records->Ports[i].Handle, handles[i]);
}

namespace {

std::vector<PortHandle> takeHandles(TerminalTable& table)
{
    std::vector<PortHandle> handles;
    TerminalTable::Locked records = SerialLinkRecords::lock(table);
    for (TMComDcj& port : records->Ports)
        if (port.Handle)
            handles.push_back(std::exchange(port.Handle, {}));
    return handles;
}

} // namespace

void CloseAllPorts(TerminalTable& table)
{
    // The handles close here, after the lock was let go.
    takeHandles(table).clear();
}

void CloseAllPorts(TerminalTable& table, ThreadLines& lines)
{
    std::vector<PortHandle> closing = takeHandles(table);
    lines.SelectedHandle.reset();
    lines.PendingOutput.Clear();
    closing.clear();
    // A new port may come to lie where an old one did.
    lines.Failures.ForgetAll();
}

void PortWrite(ThreadLines& lines, const PortHandle& handle, std::string_view frame, std::string_view portName)
{
    lines.PendingOutput.Write(handle, frame, "Tx" + std::string(portName), LineOutput::Writer::PollingCycle);
}

void RecordWrite(TMComDcj& record, std::string_view frame, double writtenAt)
{
    record.RxBuffer.clear();
    record.LastFrame = std::string(frame);
    record.LastActivity = writtenAt + TransmissionTime(frame.size());
}

std::string PortReadByte(ThreadLines& lines, const PortHandle& handle)
{
    try {
        char byte = 0;
        if (handle && readOneByte(lines.Failures, *handle, kReadLocation, byte) == ByteRead::Byte)
            return std::string(1, byte);
    } catch (const std::exception& e) {
        AssertLog(e.what(), kUnit, kReadLocation);
    }
    return {};
}

void PurgeInput(ThreadLines& lines)
{
    PortHandle port = lines.SelectedHandle;
    if (!port || !portEventAllows(lines))
        return;
    std::optional<std::size_t> waiting = port->clearErrors();
    if (waiting && *waiting > 0)
        port->purge(PurgeBuffers::Input);
}

void WriteFrame(ThreadLines& lines, std::string_view frame)
{
    double t = TransmissionTime(frame.size());
    lines.TxEndTime = now() + t;
    lines.SilenceLimit = t + lines.WaitTime();
    PortHandle port = lines.SelectedHandle;
    if (!port || !portEventAllows(lines))
        return;
    lines.PendingOutput.Write(port, frame, "Tx", LineOutput::Writer::SinglePort);
    lines.PendingOutput.Drain(port, lines.HoldWrites);
    // A frame that waited for its line leaves the port only now.
    lines.TxEndTime = now() + t;
}

std::string ReadByte(ThreadLines& lines)
{
    char byte = 0;
    return selectedReadByte(lines, byte) == ByteRead::Byte ? std::string(1, byte) : std::string();
}

namespace {

// One frame by the assembly rules, without the purge that ends a read.
std::string collectFrame(ThreadLines& lines)
{
    std::string collected;
    double silenceStart = now();
    for (;;) {
        char byte = 0;
        ByteRead got = selectedReadByte(lines, byte);
        if (got == ByteRead::Failed)
            break; // a line that hung up is not silence to be waited out
        if (got != ByteRead::Byte && now() - silenceStart > lines.SilenceLimit) {
            got = selectedReadByte(lines, byte);
            if (got != ByteRead::Byte)
                break;
        }
        if (got == ByteRead::Skipped) {
            // Input may be waiting that we may not read: the port would wake us at
            // once, so the pause is taken on the clock.
            linkClock().sleepMs(1);
            continue;
        }
        if (got == ByteRead::Nothing) {
            waitForMoreInput(lines, silenceStart);
            continue;
        }
        silenceStart = now();
        auto value = static_cast<std::uint8_t>(byte);
        AssemblyStep step = AssembleByte(collected, value);
        if (value == 0x00)
            showResponseTime(lines);
        if (step != AssemblyStep::Collecting)
            break;
    }
    return collected;
}

bool isFrameOfAnotherTerminal(const std::string& frame, std::uint8_t T)
{
    if (frame.size() < 4 || frame.front() != '\0' || frame.back() != '\xFF')
        return false;
    const auto address = static_cast<std::uint8_t>(frame[1]);
    return address != T && static_cast<std::uint8_t>(frame[2]) == static_cast<std::uint8_t>(255 - address);
}

} // namespace

std::string ReadFrame(ThreadLines& lines)
{
    std::string collected = collectFrame(lines);
    PurgeInput(lines);
    return collected;
}

std::string ReadFrameFrom(ThreadLines& lines, std::uint8_t T)
{
    std::string collected = collectFrame(lines);
    for (int skipped = 0; skipped < kMaxForeignFrames && isFrameOfAnotherTerminal(collected, T); ++skipped) {
        TraceReceived(collected, TraceMemo.load(), "Rx");
        collected = collectFrame(lines);
    }
    PurgeInput(lines);
    return collected;
}

bool SendAndWait(ThreadLines& lines, std::string_view frame, int tries)
{
    std::uint8_t T = frame.size() > 1 ? static_cast<std::uint8_t>(frame[1]) : 0;
    PurgeInput(lines);
    WriteFrame(lines, frame);
    for (int i = 1; i <= tries; ++i) {
        std::string answer = ReadFrameFrom(lines, T);
        std::uint8_t K = 255;
        std::string payload;
        if (ParseFrame(T, answer, "", K, payload) && K != kTypeNak)
            return true;
        if (i < tries)
            WriteFrame(lines, frame);
    }
    return false;
}

void SelectPort(TerminalTable& table, ThreadLines& lines, std::string_view name)
{
    PortHandle chosen;
    {
        TerminalTable::Locked records = SerialLinkRecords::lock(table);
        for (const TMComDcj& port : records->Ports)
            if (platform::text::equalsIgnoringAsciiCase(port.PortName, name))
                chosen = port.Handle;
    }
    lines.SelectedHandle = std::move(chosen);
}

bool WaitForAnyInput(TerminalTable& table, ThreadLines& lines, double timeoutMs, int wakeDescriptor,
    std::vector<bool>* readyPorts, const std::set<const Port*>* leftOut)
{
    std::vector<platform::serial::PortWait> waits;
    std::vector<PortHandle> handles; // kept alive for the wait
    std::vector<std::size_t> indexes; // the table index of each wait
    std::size_t portCount = 0;
    {
        TerminalTable::Locked records = SerialLinkRecords::lock(table);
        portCount = records->Ports.size();
        for (std::size_t i = 0; i < portCount; ++i) {
            const TMComDcj& port = records->Ports[i];
            if (!port.Handle || (leftOut && leftOut->count(port.Handle.get())))
                continue;
            const bool output = lines.PendingOutput.Waiting(port.Handle.get());
            const bool input = !output && !port.Terminals.empty();
            if (!input && !output)
                continue;
            handles.push_back(port.Handle);
            waits.push_back({port.Handle.get(), input, output});
            indexes.push_back(i);
        }
    }
    if (readyPorts)
        readyPorts->assign(portCount, false);
    if (waits.empty()) {
        linkClock().sleepMs(timeoutMs);
        return false;
    }
    std::vector<bool> ready;
    bool woke
        = platform::serial::waitAny(waits, timeoutMs, wakeDescriptor, &ready) != platform::serial::WaitResult::TimedOut;
    if (readyPorts)
        for (std::size_t i = 0; i < ready.size(); ++i)
            (*readyPorts)[indexes[i]] = ready[i];
    return woke;
}

} // namespace tavrin
