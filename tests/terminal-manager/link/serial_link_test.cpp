#include "platform/clock/Clock.h"
#include "platform/event/NamedEvent.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LineOutput.h"
#include "terminal-manager/link/LinkClock.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/MessageSink.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/SerialLink.h"
#include "terminal-manager/link/StatusSink.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/link/TraceSink.h"

#include "platform/serial/FakePortOpener.h"
#include "platform/text/Gbk.h"
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/peers/basestation/BaseStationPeer.h"
#include "tests/support/TempFolder.h"
#include "tests/terminal-manager/link/RecordsForTests.h"

#include <gtest/gtest.h>

using namespace tavrin;
using platform::serial::FakePort;
using platform::serial::PurgeBuffers;
using platform::text::utf8ToGbk;

namespace {

struct Recorder : MessageSink, StatusSink, TraceSink {
    void messageBox(std::string_view text, std::string_view title) override
    {
        boxes.push_back(std::string(text) + "|" + std::string(title));
    }
    void showMessage(std::string_view text) override { boxes.emplace_back(text); }
    void statusText(int panel, std::string text) override { status.push_back(std::to_string(panel) + text); }
    void traceLine(std::string line) override { trace.push_back(std::move(line)); }
    std::vector<std::string> boxes, status, trace;
};

TMComDcj station(const std::string& name, std::vector<std::string> terminals = {"003"})
{
    TMComDcj port;
    port.PortName = name;
    for (const std::string& no : terminals) {
        TDcjXx t;
        t.No = no;
        port.Terminals.push_back(t);
    }
    return port;
}

class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setProgramPath(m_folder / "tavrin");
        setLinkClock(&m_clock);
        setLogClock(&m_logClock);
        setMessageSink(&m_ui);
        setStatusSink(&m_ui);
        TraceMemo = &m_ui;
        setPortOpener(&m_opener);
    }
    void TearDown() override
    {
        CloseAllPorts(m_table, m_lines);
        ClosePortEvent(m_lines);
        TraceMemo = nullptr;
        setPortOpener(nullptr);
        setStatusSink(nullptr);
        setMessageSink(nullptr);
        setLogClock(nullptr);
        setLinkClock(nullptr);
        setProgramPath("");
    }
    std::shared_ptr<FakePort> addFake(const std::string& name)
    {
        auto fake = std::make_shared<FakePort>(name, &m_clock);
        m_opener.add(name, fake);
        return fake;
    }
    // One fake port, opened and selected for the single-port operations.
    std::shared_ptr<FakePort> selectedFake()
    {
        auto fake = addFake("Com1");
        m_table.ReplacePorts({station("Com1")});
        OpenAllPorts(m_table);
        SelectPort(m_table, m_lines, "com1");
        EXPECT_TRUE(m_lines.SelectedHandle);
        return fake;
    }
    std::string log() const { return testsupport::readFile(logFilePath()); }
    // Each assertion entry gets a key of its own.
    void nextSecond()
    {
        auto t = m_logClock.localNow();
        t.second = (t.second + 1) % 60;
        t.minute += t.second == 0;
        m_logClock.setLocal(t);
    }

    testsupport::TempFolder m_folder;
    platform::clock::FakeClock m_clock{1000};
    platform::clock::FakeClock m_logClock;
    platform::serial::FakePortOpener m_opener;
    Recorder m_ui;
    TerminalTable m_table;
    ThreadLines m_lines{m_table};
    TerminalTable::Locked records() { return RecordsForTests::lock(m_table); }
    PortHandle handle(std::size_t port)
    {
        TerminalTable::Locked held = records();
        return held->Ports[port].Handle;
    }
};

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(SerialLinkTest, OpenAllPortsShowsOneMessagePerFailingPort)
{
    auto good = addFake("Com1");
    auto refusing = addFake("Com3");
    refusing->setRefuseSettings(true);
    m_table.ReplacePorts({station("Com1"), station("Com2"), station("Com3")});
    OpenAllPorts(m_table);
    {
        tavrin::TerminalTable::Locked locked = records();
        EXPECT_TRUE(locked->Ports[0].Handle);
        EXPECT_FALSE(locked->Ports[1].Handle);
        EXPECT_FALSE(locked->Ports[2].Handle);
    }
    ASSERT_EQ(m_ui.boxes.size(), 2u);
    EXPECT_EQ(m_ui.boxes[0], utf8ToGbk("打开通信端口(Com2)错误!|提示"));
    EXPECT_EQ(m_ui.boxes[1], utf8ToGbk("通信端口(Com3)设置错误!|提示"));
    ASSERT_TRUE(good->lineSettings());
    EXPECT_EQ(good->lineSettings()->baudRate, 19200);
    EXPECT_EQ(good->lineSettings()->dataBits, 8);
    EXPECT_EQ(good->lineSettings()->parity, platform::serial::Parity::None);
    EXPECT_EQ(good->lineSettings()->stopBits, platform::serial::StopBits::One);

    SelectPort(m_table, m_lines, "COM1");
    CloseAllPorts(m_table, m_lines);
    {
        tavrin::TerminalTable::Locked locked = records();
        EXPECT_FALSE(locked->Ports[0].Handle);
    }
    EXPECT_FALSE(m_lines.SelectedHandle);
}

TEST_F(SerialLinkTest, PortWriteDiscardsStaleInputAndRecordsTheFrame)
{
    auto fake = addFake("Com1");
    m_table.ReplacePorts({station("Com1")});
    OpenAllPorts(m_table);
    {
        tavrin::TerminalTable::Locked locked = records();
        locked->Ports[0].RxBuffer = "partial";
    }
    fake->pushInput("stale");
    std::string poll = BuildShortFrame(3, 0);
    PortWrite(m_lines, handle(0), poll, "Com1");
    {
        tavrin::TerminalTable::Locked locked = records();
        RecordWrite(locked->Ports[0], poll, m_clock.nowMs());
    }
    EXPECT_EQ(fake->purges(), std::vector<PurgeBuffers>{PurgeBuffers::Both});
    EXPECT_EQ(fake->inputWaiting(), 0u);
    EXPECT_EQ(fake->takeWritten(), poll);
    {
        tavrin::TerminalTable::Locked locked = records();
        EXPECT_EQ(locked->Ports[0].RxBuffer, "");
        EXPECT_EQ(locked->Ports[0].LastFrame, poll);
        EXPECT_DOUBLE_EQ(locked->Ports[0].LastActivity, 1000 + 12.0 / 900 * 1000);
    }
    EXPECT_EQ(m_ui.trace, std::vector<std::string>{"0003FCFF TxCom1"});

    PortWrite(m_lines, handle(0), poll, "Com1"); // nothing waiting: no purge
    EXPECT_EQ(fake->purges().size(), 1u);
    {
        tavrin::TerminalTable::Locked locked = records();
        locked->Ports[0].Handle.reset();
    }
    PortWrite(m_lines, handle(0), poll, "Com1"); // a port that did not open: nothing at all
    EXPECT_EQ(m_ui.trace.size(), 2u);
    EXPECT_DOUBLE_EQ(TransmissionTime(6), 15.555555555555555);
    EXPECT_NEAR(TransmissionTime(61), 76.7, 0.05);
}

TEST_F(SerialLinkTest, PortReadByteThrowsAwayABacklog)
{
    auto fake = addFake("Com1");
    m_table.ReplacePorts({station("Com1")});
    OpenAllPorts(m_table);
    EXPECT_EQ(PortReadByte(m_lines, handle(0)), "");
    fake->pushInput(std::string(5000, 'x'));
    EXPECT_EQ(PortReadByte(m_lines, handle(0)), "");
    EXPECT_EQ(fake->inputWaiting(), 0u);
    fake->pushInput(std::string(4096, 'y'));
    EXPECT_EQ(PortReadByte(m_lines, handle(0)), "y");
    EXPECT_EQ(fake->inputWaiting(), 4095u);
    EXPECT_EQ(PortReadByte(m_lines, PortHandle()), ""); // a port that did not open
}

TEST_F(SerialLinkTest, FailuresOfTheCycleAreLoggedOncePerPort)
{
    auto fake = addFake("Com1");
    m_table.ReplacePorts({station("Com1")});
    OpenAllPorts(m_table);
    fake->hangUp();
    for (int i = 0; i < 5; ++i) {
        nextSecond();
        EXPECT_EQ(PortReadByte(m_lines, handle(0)), "");
    }
    std::string entries = log();
    EXPECT_EQ(count(entries, "hang-up on Com1 MultCom_Operate--488"), 1u) << entries;

    auto writes = addFake("Com2");
    m_table.ReplacePorts({station("Com2")});
    OpenAllPorts(m_table);
    writes->setFailWrites(true);
    nextSecond();
    PortWrite(m_lines, handle(0), BuildShortFrame(3, 0), "Com2");
    EXPECT_EQ(count(log(), "write failed on Com2 MultCom_Operate--451"), 1u) << log();

    // A line that takes nothing fails each frame at the write limit; its reads still
    // work meanwhile, which does not count as the line working again. A frame taken
    // whole does.
    auto stalled = addFake("Com3");
    m_table.ReplacePorts({station("Com3")});
    OpenAllPorts(m_table);
    const PortHandle line = handle(0);
    auto stallOnce = [&] {
        nextSecond();
        PortWrite(m_lines, line, BuildShortFrame(3, 0), "Com3");
        EXPECT_EQ(PortReadByte(m_lines, line), "");
        m_clock.advance(LineOutput::kWriteLimitMs);
        m_lines.PendingOutput.Service();
        EXPECT_FALSE(m_lines.PendingOutput.Waiting(line.get()));
    };
    const std::string timedOut = "write timed out on Com3 MultCom_Operate--451";
    stalled->setWriteRoom(0);
    for (int i = 0; i < 3; ++i)
        stallOnce();
    EXPECT_EQ(count(log(), timedOut), 1u) << log();
    stalled->setWriteRoom(std::nullopt);
    PortWrite(m_lines, line, BuildShortFrame(3, 0), "Com3");
    stalled->setWriteRoom(0);
    stallOnce();
    EXPECT_EQ(count(log(), timedOut), 2u) << log();
}

// A frame its line cannot take waits for that port, behind nothing but the frames
// written to the same port before it; another port's frames go at once. The frames go
// out whole and in order as the line makes room, each traced and reported done then,
// and a frame of the single-port operations follows what the cycle left for the line.
TEST_F(SerialLinkTest, AFrameTheLineCannotTakeWaitsForItsPortInOrder)
{
    auto slow = addFake("Com1");
    auto quick = addFake("Com2");
    m_table.ReplacePorts({station("Com1"), station("Com2")});
    OpenAllPorts(m_table);
    const PortHandle line1 = handle(0);
    const PortHandle line2 = handle(1);
    LineOutput& output = m_lines.PendingOutput;
    const std::string poll = BuildShortFrame(3, 0);
    const std::string ack = BuildShortFrame(3, 1);
    slow->setWriteRoom(0);
    PortWrite(m_lines, line1, poll, "Com1");
    PortWrite(m_lines, line1, ack, "Com1");
    PortWrite(m_lines, line2, poll, "Com2");
    EXPECT_EQ(slow->written(), "");
    EXPECT_EQ(quick->takeWritten(), poll);
    EXPECT_TRUE(output.Waiting(line1.get()));
    EXPECT_FALSE(output.Waiting(line2.get()));
    EXPECT_EQ(output.NextLimit(), std::optional<double>(1000 + LineOutput::kWriteLimitMs));
    std::vector<LineOutput::Done> done = output.TakeDone();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].handle, line2);
    EXPECT_EQ(m_ui.trace, std::vector<std::string>{"0003FCFF TxCom2"});

    slow->setWriteRoom(3); // three bytes a write
    m_clock.advance(40);
    for (int i = 0; i < 3; ++i)
        output.Service();
    EXPECT_EQ(slow->written(), poll + ack);
    EXPECT_FALSE(output.Waiting(line1.get()));
    done = output.TakeDone();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].frame, poll);
    EXPECT_EQ(done[1].frame, ack);
    EXPECT_EQ(done[1].at, 1040);
    EXPECT_EQ(m_ui.trace, (std::vector<std::string>{"0003FCFF TxCom2", "0003FCFF TxCom1", "0003FC01FEFF TxCom1"}));

    slow->takeWritten();
    slow->setWriteRoom(2);
    PortWrite(m_lines, line1, poll, "Com1");
    SelectPort(m_table, m_lines, "Com1");
    const std::string notice = BuildShortFrame(3, 35);
    WriteFrame(m_lines, notice);
    EXPECT_EQ(slow->written(), poll + notice); // WriteFrame returned once its frame was out
    EXPECT_EQ(output.TakeDone().size(), 1u); // the single port's frames are no business of the cycle's

    // A line that takes nothing fails the single port's frame at the write limit.
    slow->takeWritten();
    slow->setWriteRoom(0);
    const double before = m_clock.nowMs();
    WriteFrame(m_lines, notice);
    EXPECT_EQ(m_clock.nowMs() - before, LineOutput::kWriteLimitMs);
    EXPECT_FALSE(output.Waiting(line1.get()));
    EXPECT_EQ(slow->written(), "");
}

TEST_F(SerialLinkTest, ReadFrameCollectsOneFrameWithinTheSilence)
{
    auto fake = selectedFake();
    WriteFrame(m_lines, BuildShortFrame(3, 0)); // 4 bytes: 13.3 ms on the line
    EXPECT_DOUBLE_EQ(m_lines.SilenceLimit, 12.0 / 900 * 1000 + 60);
    fake->takeWritten();
    fake->scheduleInput(1010, std::string("\x12\x34\x00\x03", 4));
    fake->scheduleInput(1050,
        "\xFC\xFF"
        "after");
    EXPECT_EQ(ReadFrame(m_lines), std::string("\x00\x03\xFC\xFF", 4));
    EXPECT_TRUE(m_ui.status.empty()); // the answer began before the write had left the port
    EXPECT_EQ(fake->inputWaiting(), 0u); // what followed the frame is purged
}

TEST_F(SerialLinkTest, ReadFrameShowsTheResponseTime)
{
    auto fake = selectedFake();
    WriteFrame(m_lines, BuildShortFrame(3, 0));
    fake->scheduleInput(1020, std::string("\x00\x03\xFC\xFF", 4));
    EXPECT_EQ(ReadFrame(m_lines).size(), 4u);
    // 20 ms after the write began, 13.3 ms of it on the line.
    EXPECT_EQ(m_ui.status, std::vector<std::string>{"1" + utf8ToGbk(" 最后响应时间间隔: 7 毫秒")});

    m_ui.status.clear();
    WriteFrame(m_lines, BuildShortFrame(3, 0));
    fake->scheduleInput(m_clock.nowMs() + 5, std::string("\x00\x03\xFC\xFF", 4));
    EXPECT_EQ(ReadFrame(m_lines).size(), 4u);
    EXPECT_TRUE(m_ui.status.empty()); // an answer that began before the write ended shows nothing
}

TEST_F(SerialLinkTest, ReadFrameEndsOnSilenceStrayBytesOrLength)
{
    auto fake = selectedFake();
    struct Case {
        const char* rule;
        std::string input;
        double at;
        std::string expected;
    } cases[] = {
        {"stray bytes before a start are dropped", "\x12\x34", 10, ""},
        {"no end byte within 201 bytes", std::string(1, '\0') + std::string(230, 'A'), 10,
            std::string(1, '\0') + std::string(200, 'A')},
        {"an answer after the silence is not waited for", std::string("\x00\x03\xFC\xFF", 4), 200, ""},
    };
    for (const Case& c : cases) {
        WriteFrame(m_lines, BuildShortFrame(3, 0));
        double start = m_clock.nowMs();
        fake->scheduleInput(start + c.at, c.input);
        EXPECT_EQ(ReadFrame(m_lines), c.expected) << c.rule;
        fake->purge(PurgeBuffers::Input);
        m_clock.set(start + 1000);
        fake->purge(PurgeBuffers::Input);
    }
    // Silence: ReadFrame blocks on the port for the rest of the limit, it does not
    // step through it millisecond by millisecond.
    WriteFrame(m_lines, BuildShortFrame(3, 0));
    double start = m_clock.nowMs();
    EXPECT_EQ(ReadFrame(m_lines), "");
    EXPECT_GT(m_clock.nowMs() - start, m_lines.SilenceLimit);
    EXPECT_LE(m_clock.nowMs() - start, m_lines.SilenceLimit + 2);
}

TEST_F(SerialLinkTest, SendAndWaitRetriesAfterNakOrSilence)
{
    auto fake = selectedFake();
    const std::string frame = BuildShortFrame(3, 85);
    int writes = 0;
    fake->setResponder([&](FakePort& port, std::string_view) {
        ++writes;
        port.pushInput(writes == 1 ? BuildShortFrame(3, 2) : BuildShortFrame(3, 1));
    });
    EXPECT_TRUE(SendAndWait(m_lines, frame, 3));
    EXPECT_EQ(writes, 2);

    writes = 0;
    fake->setResponder([&](FakePort&, std::string_view) { ++writes; });
    EXPECT_FALSE(SendAndWait(m_lines, frame, 3));
    EXPECT_EQ(writes, 3);

    writes = 0;
    fake->setResponder([&](FakePort& port, std::string_view) {
        ++writes;
        port.pushInput(BuildShortFrame(4, 1)); // another terminal's answer does not count
    });
    EXPECT_FALSE(SendAndWait(m_lines, frame, 2));
    EXPECT_EQ(writes, 2);

    writes = 0;
    EXPECT_FALSE(SendAndWait(m_lines, frame, 0));
    EXPECT_EQ(writes, 1);
}

TEST_F(SerialLinkTest, SingleOperationsStandAsideWhileTheEventIsReset)
{
    auto fake = selectedFake();
    const std::string events = m_folder / "events";
    ASSERT_TRUE(CreatePortEvent(m_lines, events));
    auto other = platform::event::NamedEvent::openOrCreate(kPortEventName, true, events, nullptr);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->reset());

    fake->pushInput("abc");
    WriteFrame(m_lines, BuildShortFrame(3, 0));
    EXPECT_EQ(fake->written(), "");
    EXPECT_EQ(ReadByte(m_lines), "");
    PurgeInput(m_lines);
    EXPECT_EQ(fake->inputWaiting(), 3u);
    EXPECT_DOUBLE_EQ(m_lines.TxEndTime, 1000 + 12.0 / 900 * 1000); // timed even when skipped

    // Input waits that may not be read: the read gives up after the silence.
    double start = m_clock.nowMs();
    EXPECT_EQ(ReadFrame(m_lines), "");
    EXPECT_GT(m_clock.nowMs() - start, m_lines.SilenceLimit);
    EXPECT_EQ(fake->inputWaiting(), 3u);

    ASSERT_TRUE(other->set());
    WriteFrame(m_lines, BuildShortFrame(3, 0));
    EXPECT_EQ(fake->written(), BuildShortFrame(3, 0));
    EXPECT_EQ(ReadByte(m_lines), "a");
    PurgeInput(m_lines);
    EXPECT_EQ(fake->inputWaiting(), 0u);
}

TEST_F(SerialLinkTest, AResetByAProgramThatEndedDoesNotOutliveIt)
{
    auto fake = selectedFake();
    const std::string events = m_folder / "events";
    // Another program resets the event and lives on: the link stands aside.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t other = ::fork();
    if (other == 0) {
        auto event = platform::event::NamedEvent::openOrCreate(kPortEventName, true, events, nullptr);
        char done = event && event->reset() ? '1' : '0';
        (void)::write(ready[1], &done, 1);
        for (;;)
            ::pause();
    }
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(done, '1');
    ASSERT_TRUE(CreatePortEvent(m_lines, events));
    WriteFrame(m_lines, BuildShortFrame(3, 0));
    EXPECT_EQ(fake->written(), "");

    // Killed, and the link set up again as by a new start: the event is set.
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ClosePortEvent(m_lines);
    ASSERT_TRUE(CreatePortEvent(m_lines, events));
    WriteFrame(m_lines, BuildShortFrame(3, 0));
    EXPECT_EQ(fake->written(), BuildShortFrame(3, 0));
}

TEST_F(SerialLinkTest, SelectPortTakesTheLastMatchWithoutRegardToCase)
{
    addFake("Com1");
    addFake("Com2");
    m_table.ReplacePorts({station("Com1"), station("Com2"), station("COM1")});
    OpenAllPorts(m_table);
    SelectPort(m_table, m_lines, "com1");
    {
        tavrin::TerminalTable::Locked locked = records();
        EXPECT_EQ(m_lines.SelectedHandle, locked->Ports[2].Handle);
    }
    SelectPort(m_table, m_lines, "Com9");
    EXPECT_FALSE(m_lines.SelectedHandle);
    EXPECT_EQ(ReadFrame(m_lines), ""); // nothing selected: silence
}

TEST_F(SerialLinkTest, WaitForAnyInputBlocksUntilInputOrTheDeadline)
{
    auto a = addFake("Com1");
    auto b = addFake("Com2");
    m_table.ReplacePorts({station("Com1"), station("Com2")});
    OpenAllPorts(m_table);
    b->scheduleInput(1030, "x");
    EXPECT_TRUE(WaitForAnyInput(m_table, m_lines, 100));
    EXPECT_EQ(m_clock.nowMs(), 1030);
    EXPECT_EQ(PortReadByte(m_lines, handle(1)), "x");
    EXPECT_FALSE(WaitForAnyInput(m_table, m_lines, 50));
    EXPECT_EQ(m_clock.nowMs(), 1080);
}

// The ready ports come back by their index in the table, a port that did not open
// included: the polling cycle asks only those for a byte in the pass after the wait.
TEST_F(SerialLinkTest, WaitForAnyInputNamesTheReadyPortsByTheirTableIndex)
{
    auto a = addFake("Com1");
    auto c = addFake("Com3");
    m_table.ReplacePorts({station("Com1"), station("Com2"), station("Com3")});
    OpenAllPorts(m_table); // Com2 has no fake: it does not open
    {
        tavrin::TerminalTable::Locked locked = records();
        ASSERT_FALSE(locked->Ports[1].Handle);
    }
    std::vector<bool> ready;
    c->scheduleInput(1010, "x");
    EXPECT_TRUE(WaitForAnyInput(m_table, m_lines, 100, -1, &ready));
    EXPECT_EQ(ready, (std::vector<bool>{false, false, true}));
    a->pushInput("y");
    EXPECT_TRUE(WaitForAnyInput(m_table, m_lines, 100, -1, &ready));
    EXPECT_EQ(ready, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(PortReadByte(m_lines, handle(0)), "y");
    EXPECT_EQ(PortReadByte(m_lines, handle(2)), "x");
    EXPECT_FALSE(WaitForAnyInput(m_table, m_lines, 50, -1, &ready));
    EXPECT_EQ(ready, (std::vector<bool>(3, false)));
}

// The wait looks only at what the cycle would act on: input on a port with terminals
// whose output has gone, room on a port whose output waits; a port left out (one that
// hung up) not at all. Input on any other port does not end it; the input due on the
// last port does.
TEST_F(SerialLinkTest, WaitForAnyInputLooksOnlyWhereTheCycleWouldAct)
{
    auto leftOut = addFake("Com1");
    auto noTerminals = addFake("Com2");
    auto outputWaits = addFake("Com3");
    auto answering = addFake("Com4");
    m_table.ReplacePorts({station("Com1"), station("Com2", {}), station("Com3"), station("Com4")});
    OpenAllPorts(m_table);
    outputWaits->setWriteRoom(0);
    PortWrite(m_lines, handle(2), std::string("\0\x03\xFC\xFF", 4), "Com3");
    ASSERT_TRUE(m_lines.PendingOutput.Waiting(handle(2).get()));
    for (const auto& port : {leftOut, noTerminals, outputWaits})
        port->pushInput("x");
    leftOut->hangUp();
    answering->scheduleInput(1030, "y");
    std::vector<bool> ready;
    const std::set<const platform::serial::Port*> left{handle(0).get()};
    EXPECT_TRUE(WaitForAnyInput(m_table, m_lines, 100, -1, &ready, &left));
    EXPECT_EQ(m_clock.nowMs(), 1030);
    EXPECT_EQ(ready, (std::vector<bool>{false, false, false, true}));
    outputWaits->setWriteRoom(std::nullopt);
    EXPECT_TRUE(WaitForAnyInput(m_table, m_lines, 100, -1, &ready, &left));
    EXPECT_EQ(ready, (std::vector<bool>{false, false, true, true}));
}

// The same link over a real pseudo-terminal, with the base-station peer.
class SerialLinkPtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setProgramPath(m_folder / "tavrin");
        setMessageSink(&m_ui);
        ASSERT_TRUE(m_peer.writePortMap(m_folder.path(), "Com5"));
    }
    void TearDown() override
    {
        CloseAllPorts(m_table, m_lines);
        setMessageSink(nullptr);
        setProgramPath("");
    }
    // Reads one frame from port 0 by the cycle's single-byte reads.
    std::string readFrameByBytes()
    {
        std::string collected;
        for (int idle = 0; idle < 200;) {
            std::string byte = readByte();
            if (byte.empty()) {
                ++idle;
                WaitForAnyInput(m_table, m_lines, 20);
                continue;
            }
            if (AssembleByteStep(collected, byte[0]))
                return collected;
        }
        return collected;
    }
    // The cycle's calls, made as the polling thread makes them: on the line copied
    // out of its record under the lock, which is never held across the line's I/O.
    PortHandle line()
    {
        TerminalTable::Locked held = records();
        return held->Ports[0].Handle;
    }
    void write(const std::string& frame) { PortWrite(m_lines, line(), frame, "Com5"); }
    std::string readByte() { return PortReadByte(m_lines, line()); }
    static bool AssembleByteStep(std::string& collected, char byte)
    {
        if (byte == '\0') {
            collected.assign(1, '\0');
            return false;
        }
        if (collected.empty())
            return false;
        collected += byte;
        return byte == '\xFF';
    }

    testsupport::TempFolder m_folder;
    peers::BaseStationPeer m_peer;
    Recorder m_ui;
    TerminalTable m_table;
    ThreadLines m_lines{m_table};
    TerminalTable::Locked records() { return RecordsForTests::lock(m_table); }
};

TEST_F(SerialLinkPtyTest, RequestInPacketsAndAReplyOverThePty)
{
    const std::string request
        = utf8ToGbk("01桌 宫保鸡丁 x2; 鱼香肉丝 x1; 米饭 x3; 清蒸鲈鱼 x1; 啤酒 x6; 可乐 x2; 果盘 x1");
    m_peer.setTerminal(3, {});
    m_peer.queueRequest(3, 18, request, 30);
    m_table.ReplacePorts({station("COM5")}); // the station list spells the name as it likes
    OpenAllPorts(m_table);
    {
        tavrin::TerminalTable::Locked locked = records();
        ASSERT_TRUE(locked->Ports[0].Handle) << (m_ui.boxes.empty() ? "" : m_ui.boxes[0]);
    }

    write(BuildShortFrame(3, 0));
    std::string payload;
    for (int packet = 1;; ++packet) {
        std::string frame = readFrameByBytes();
        std::uint8_t K = 255;
        std::string data;
        ASSERT_TRUE(ParseFrame(3, frame, "RxCom5", K, data)) << peers::hex(frame);
        ASSERT_EQ(K, 18);
        ASSERT_EQ(static_cast<int>(data[1]), packet);
        payload += data.substr(2);
        if (data[0] == data[1])
            break;
        write(BuildShortFrame(3, 1));
    }
    EXPECT_EQ(payload, request);

    std::string reply = BuildDataFrame(3, 18, 1, 1, utf8ToGbk("已下单, 共6道菜"));
    write(reply);
    std::string ack = readFrameByBytes();
    EXPECT_EQ(ack, BuildShortFrame(3, 1));
    // The poll, one acknowledgement per packet but the last, and the reply.
    const size_t packets = peers::requestPackets(3, 18, request, 30).size();
    ASSERT_GE(packets, 3u);
    ASSERT_TRUE(m_peer.waitForFrames(packets + 1, 2000));
    std::vector<std::string> frames = m_peer.frames();
    EXPECT_EQ(frames.front(), BuildShortFrame(3, 0));
    EXPECT_EQ(frames.back(), reply);
}

TEST_F(SerialLinkPtyTest, SecondOpenAndPathNamesFail)
{
    PortHandle first = OpenPort("Com5");
    ASSERT_TRUE(first);
    EXPECT_FALSE(OpenPort("com5"));
    EXPECT_FALSE(OpenPort(m_peer.devicePath())); // a path from a station list is never opened
    ASSERT_EQ(m_ui.boxes.size(), 2u);
    EXPECT_EQ(m_ui.boxes[0], utf8ToGbk("打开通信端口(com5)错误!|提示"));
    EXPECT_EQ(m_ui.boxes[1], utf8ToGbk("打开通信端口(") + m_peer.devicePath() + utf8ToGbk(")错误!|提示"));
}

TEST_F(SerialLinkPtyTest, PeerThatHangsUpIsReportedNotWaitedOut)
{
    m_table.ReplacePorts({station("Com5")});
    OpenAllPorts(m_table);
    {
        tavrin::TerminalTable::Locked locked = records();
        ASSERT_TRUE(locked->Ports[0].Handle);
    }
    SelectPort(m_table, m_lines, "Com5");
    m_peer.hangUp();
    EXPECT_EQ(PortReadByte(m_lines, line()), "");
    EXPECT_NE(testsupport::readFile(logFilePath()).find("hang-up on"), std::string::npos);
    // Were the hang-up taken for silence, this would wait for a very long time.
    m_table.SetWaitTime(1.0e7);
    WriteFrame(m_lines, BuildShortFrame(3, 0));
    EXPECT_EQ(ReadFrame(m_lines), "");
    EXPECT_FALSE(SendAndWait(m_lines, BuildShortFrame(3, 0), 3));
}
