// The polling thread's dispatch and its modes, driven step by step on the FakeClock:
// repeated requests, the power-on reply, the link-test pass, the download's end and
// the failures a step must survive.

#include "terminal-manager/link/TraceSink.h"
#include "terminal-manager/polling/LinkTest.h"
#include "terminal-manager/polling/PostingTraceSink.h"
#include "tests/terminal-manager/polling/PollingHarness.h"

using namespace polling_test;

namespace {

// Frames written out byte for byte as docs/serial-protocol.md gives them (00 T ~T ... FF,
// check = (sum of the data mod 128) + 1), not built by the codec under test: the thread's
// writes are compared with them, and the terminals' frames are played from them.
const std::string kPoll1 = "00 01 FE FF"; // also terminal 1's idle answer
const std::string kPoll2 = "00 02 FD FF";
const std::string kPoll3 = "00 03 FC FF";
const std::string kAck1 = "00 01 FE 01 FE FF";
const std::string kPowerOn1 = "00 01 FE 05 FA FF";

class PollingThreadTest : public PollingFixture {
protected:
    void step(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            steps->RunProtectedStep();
    }
};

struct RepeatCase {
    const char* name;
    int type;
    const char* typeBytes; // K ~K
    bool replyAcknowledged;
    double repeatAfterMs;
    bool relayedAgain;
};

class RepeatedRequest : public PollingFixture, public ::testing::WithParamInterface<RepeatCase> { };

} // namespace

// The terminal sends a request, acknowledges the reply (or not), keeps silent and
// sends the same request again after the given time.
TEST_P(RepeatedRequest, AnsweredFromKeptPacketsOnlyInsideItsWindow)
{
    const RepeatCase& c = GetParam();
    auto port = addPort("Com1", {"001"});
    relay.answer = {{"ANSWER", ""}};
    createSteps(inlineMain);
    // 1 packet of 1, "PAY"; the reply: 1 packet of 1, the row "ANSWER" filled to 20 bytes.
    const std::string requestFrame = "00 01 FE " + std::string(c.typeBytes) + " 05 01 01 50 41 59 6D FF";
    const std::string reply = "00 01 FE " + std::string(c.typeBytes)
        + " 16 01 01 41 4E 53 57 45 52 20 20 20 20 20 20 20 20 20 20 20 20 20 20 13 FF";
    double firstAt = -1;
    bool repeated = false;
    int repliesAfterRepeat = 0;
    port->setResponder([&](platform::serial::FakePort& far, std::string_view written) {
        std::string w = hex(written);
        if (w == kPoll1 && firstAt < 0) {
            firstAt = clock.nowMs();
            far.pushInput(bytes(requestFrame));
        } else if (w == kPoll1 && !repeated && clock.nowMs() - firstAt >= c.repeatAfterMs) {
            repeated = true;
            far.pushInput(bytes(requestFrame));
        } else if (w == reply && repeated) {
            ++repliesAfterRepeat;
        } else if (w == reply && c.replyAcknowledged) {
            far.pushInput(bytes(kAck1));
        }
    });
    steps->Begin();
    for (int i = 0; i < 400000 && repliesAfterRepeat == 0; ++i)
        steps->RunProtectedStep();
    EXPECT_EQ(repliesAfterRepeat, 1);
    EXPECT_EQ(relay.requests.size(), c.relayedAgain ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Windows, RepeatedRequest,
    ::testing::Values(RepeatCase{"OtherTypeWithin30s", 40, "28 D7", true, 20000, false},
        RepeatCase{"OtherTypeAfter30s", 40, "28 D7", true, 31000, true},
        RepeatCase{"Type18Within600sWhileScreenUnacknowledged", 18, "12 ED", false, 300000, false},
        RepeatCase{"Type18AfterItsScreenWasAcknowledged", 18, "12 ED", true, 300000, true},
        RepeatCase{"Type18After600s", 18, "12 ED", false, 660000, true},
        RepeatCase{"Type20Within600s", 20, "14 EB", false, 300000, false},
        RepeatCase{"Type21Within600s", 21, "15 EA", false, 590000, false},
        RepeatCase{"Type21After600s", 21, "15 EA", false, 610000, true},
        RepeatCase{"LoginAlwaysRelayed", 29, "1D E2", true, 1000, true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(PollingThreadTest, PowerOnRepliesWithDateTimeAndNameThenTellsTheHost)
{
    auto port = addPort("Com1", {"001"});
    createSteps(inlineMain);
    {
        tavrin::TerminalTable::Locked locked = records();
        tavrin::TDcjXx& t = locked->Ports[0].Terminals[0];
        t.LoginState = '1';
        t.WaiterCode = "07";
        t.WaiterName = "Li";
    }
    std::size_t writesAtRelay = 0;
    relay.onProcess = [&] { writesAtRelay = writeCount(); };
    // 2026-12-16 (a Wednesday) 09:30:05; "HOTEL1" centred in 20 bytes.
    // "2641216093005       HOTEL1       ", 33 bytes, in 1 packet of 1.
    const std::string expected = "00 01 FE 05 FA 23 01 01 32 36 34 31 32 31 36 30 39 33 30 30 35 20 20 20 20 20 20 20 "
                                 "48 4F 54 45 4C 31 20 20 20 20 20 20 20 07 FF";
    script(*port, {{kPoll1, kPowerOn1}, {expected, kAck1}, {kPoll1, ""}});
    steps->Begin();
    runScript();
    ASSERT_EQ(relay.requests.size(), 1u);
    EXPECT_EQ(relay.requests[0].type, 5);
    EXPECT_EQ(writesAtRelay, 2u); // the reply went out before the host heard of it
    tavrin::TerminalTable::Locked held = records();
    const tavrin::TDcjXx& t = held->Ports[0].Terminals[0];
    EXPECT_EQ(t.LoginState, '0');
    EXPECT_EQ(t.WaiterCode, "");
    EXPECT_EQ(t.WaiterName, "");
    EXPECT_EQ(t.LastType, 5);
}

// The relay's outcome reaches the terminal that made the request: what goes on the
// line, the waiter it is logged in as, whether the reply answers a repetition, and
// the request line and reply type it keeps.
TEST_F(PollingThreadTest, RelaysOutcomeIsAppliedToTheTerminalThatAsked)
{
    using Kind = tavrin::RelayOutcome::Kind;
    struct Case {
        const char* rule;
        int type;
        const char* typeBytes; // K ~K
        tavrin::RelayOutcome outcome;
        std::string reply; // the frame written after the request
        bool keyKept;
        char loginState;
        std::string waiter;
    };
    auto outcome = [](Kind kind, bool forget, std::vector<tavrin::TTwoFlds> rows, std::string frame, std::string text,
                       bool setsLogin, std::string code, std::string name) {
        tavrin::RelayOutcome o;
        o.kind = kind;
        o.forgetRequest = forget;
        o.rows = std::move(rows);
        o.frame = std::move(frame);
        o.text = std::move(text);
        o.setsLogin = setsLogin;
        o.waiterCode = std::move(code);
        o.waiterName = std::move(name);
        o.requestLine = "REQ  001";
        return o;
    };
    // The log-in's result frame: accepted (01), "ZHANG" filled to 10 bytes.
    const std::string result = "00 01 FE 1D E2 0D 01 01 01 5A 48 41 4E 47 20 20 20 20 20 1C FF";
    // A row filled to 20 bytes in 1 packet of 1; the busy text as it stands.
    const std::string okRow
        = "00 01 FE 0E F1 16 01 01 4F 4B 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 5D FF";
    const std::string busyRow
        = "00 01 FE 0E F1 16 01 01 42 55 53 59 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 46 FF";
    const std::string busyText = "00 01 FE 0E F1 06 01 01 42 55 53 59 46 FF";
    const Case cases[] = {
        {"answer rows go out as the first screen", 14, "0E F1",
            outcome(Kind::Rows, false, {{"OK", ""}}, "", "", false, "", ""), okRow, true, '0', ""},
        {"an answer without rows forgets the request", 14, "0E F1",
            outcome(Kind::Rows, true, {{"BUSY", ""}}, "", "", false, "", ""), busyRow, false, '0', ""},
        {"the busy text forgets the request", 14, "0E F1", outcome(Kind::Busy, true, {}, "", "BUSY", false, "", ""),
            busyText, false, '0', ""},
        {"an accepted log-in logs the waiter in", 29, "1D E2",
            outcome(Kind::Login, false, {}, bytes(result), "", true, "A001", "ZHANG"), result, true, '1', "ZHANG"},
        {"a short message is acknowledged", 28, "1C E3", outcome(Kind::Ack, false, {}, bytes(kAck1), "", false, "", ""),
            kAck1, true, '0', ""},
    };
    int portNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        steps.reset();
        tavrin::CloseAllPorts(m_table);
        m_table.ReplacePorts({});
        auto port = addPort("Com" + std::to_string(++portNumber), {"001"});
        createSteps(inlineMain);
        {
            tavrin::TerminalTable::Locked locked = records();
            locked->Ports[0].Terminals[0].LastType = 40;
        }
        relay.nextOutcome = c.outcome;
        // 1 packet of 1, "XY".
        const std::string request = "00 01 FE " + std::string(c.typeBytes) + " 04 01 01 58 59 34 FF";
        script(*port, {{kPoll1, request}, {c.reply, kAck1}, {kPoll1, ""}});
        steps->Begin();
        runScript();
        tavrin::TerminalTable::Locked held = records();
        const tavrin::TDcjXx& t = held->Ports[0].Terminals[0];
        EXPECT_EQ(t.LastType, c.type);
        EXPECT_EQ(t.RequestLine, "REQ  001");
        EXPECT_EQ(t.RequestKey.empty(), !c.keyKept || c.type == 29); // a log-in is never answered again
        EXPECT_EQ(t.LoginState, c.loginState);
        EXPECT_EQ(t.WaiterName, c.waiter);
    }
}

// The lock is let go while the restaurant's name is read for a power-on reply and while
// the host answers a request. Should the port table be replaced meanwhile, the
// terminal that asked is gone: nothing is sent in its stead to the terminal that now
// lies at its place, and nothing more is relayed for it.
TEST_F(PollingThreadTest, AReplyForATerminalNoLongerThereGoesNowhere)
{
    struct Case {
        const char* when;
        std::string answer; // terminal 001's answer to its poll
        bool duringRelay;
    };
    const Case cases[] = {
        {"while the power-on reply's name is read", kPowerOn1, false},
        {"while the host answers", "00 01 FE 28 D7 03 01 01 51 54 FF", true}, // 1 packet of 1, "Q"
    };
    int portNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        const std::string mine = "Com" + std::to_string(++portNumber);
        const std::string other = "Com" + std::to_string(++portNumber);
        m_table.ReplacePorts({});
        auto asking = addPort(mine, {"001"});
        auto replacing = addPort(other, {"002"});
        relay.requests.clear();
        relay.answer = {{"OK", ""}};
        createSteps(inlineMain);
        // Only the port now in its place remains: its terminal 002 at index 0.
        auto replaceTable = [&] {
            std::vector<tavrin::TMComDcj> left;
            {
                tavrin::TerminalTable::Locked held = records();
                left.push_back(held->Ports[1]);
            }
            m_table.ReplacePorts(std::move(left));
        };
        relay.onHotelName = c.duringRelay ? std::function<void()>() : replaceTable;
        relay.onProcess = c.duringRelay ? replaceTable : std::function<void()>();
        asking->setResponder([&](platform::serial::FakePort& far, std::string_view written) {
            if (hex(written) == kPoll1)
                far.pushInput(bytes(c.answer));
        });
        steps->Begin();
        replacing->takeWritten();
        for (int i = 0; i < 50 && m_table.PortNames().size() == 2; ++i)
            step();
        ASSERT_EQ(m_table.PortNames(), std::vector<std::string>{other});
        step(20);
        // 002 is polled by its silence rules, and gets nothing else.
        std::string toOther = hex(replacing->takeWritten()) + " ";
        std::string polls;
        while (polls.size() < toOther.size())
            polls += kPoll2 + " ";
        EXPECT_EQ(toOther, polls);
        EXPECT_EQ(relay.requests.size(), c.duringRelay ? 1u : 0u);
        steps.reset();
        tavrin::CloseAllPorts(m_table);
    }
}

TEST_F(PollingThreadTest, PowerOnWithoutHotelNameWritesNothingAndMovesOn)
{
    auto port = addPort("Com1", {"001"});
    relay.hotelKnown = false;
    createSteps(inlineMain);
    // The empty reply is "sent" and waited for like any frame, then the port moves on.
    script(*port, {{kPoll1, kPowerOn1}, {"", ""}, {"", ""}, {"", ""}, {kPoll1, ""}});
    steps->Begin();
    runScript();
    EXPECT_EQ(relay.requests.size(), 1u);
}

TEST_F(PollingThreadTest, BadTerminalNumberAtStartIsLoggedAndOtherPortsArePolled)
{
    auto bad = addPort("Com1", {"x01", "002"});
    auto good = addPort("Com2", {"003"});
    createSteps(inlineMain);
    steps->Begin();
    EXPECT_EQ(hex(bad->takeWritten()), "");
    EXPECT_EQ(hex(good->takeWritten()), kPoll3);
    EXPECT_NE(logText().find("U_LessThread"), std::string::npos);
}

TEST_F(PollingThreadTest, FailureInAStepIsLoggedResetsPortsAndPollingGoesOn)
{
    auto port = addPort("Com1", {"001", "x02"});
    createSteps(inlineMain);
    steps->Begin();
    {
        tavrin::TerminalTable::Locked locked = records();
        locked->Ports[0].TerminalIndex = 1; // the terminal whose number is no number
        locked->Ports[0].LinkState = 0;
    }
    port->pushInput(bytes("00 02 FD 28 D7 03 01 01 5A 5D FF")); // 1 packet of 1, "Z"
    // The frame arrives byte by byte, one step each; the step that completes it fails.
    for (int i = 0; i < 30 && logText().find("U_LessThread--88") == std::string::npos; ++i)
        step();
    EXPECT_NE(logText().find("not a valid terminal number U_LessThread--88"), std::string::npos);
    {
        tavrin::TerminalTable::Locked locked = records();
        EXPECT_EQ(locked->Ports[0].TerminalIndex, 0);
        EXPECT_EQ(locked->Ports[0].LinkState, 0);
        EXPECT_EQ(locked->CurrentPort, 0);
    }
    // Back on the first terminal, which is polled again by the silence rules.
    port->takeWritten();
    for (int i = 0; i < 200 && port->written().empty(); ++i)
        steps->RunProtectedStep();
    EXPECT_FALSE(port->written().empty());
}

TEST_F(PollingThreadTest, EmptyPortTableSleepsInsteadOfSpinning)
{
    createSteps(inlineMain);
    steps->Begin();
    double before = clock.sleptMs();
    step(10);
    EXPECT_GE(clock.sleptMs() - before, 10 * 1.0);
}

TEST_F(PollingThreadTest, LinkTestPassClassifiesEachTickedTerminal)
{
    auto port = addPort("Com1", {"001", "002"});
    createSteps(inlineMain);
    // Terminal 1 echoes the test frame, terminal 2 keeps silent.
    port->setResponder([](platform::serial::FakePort& far, std::string_view written) {
        if (written.size() == 61 && static_cast<unsigned char>(written[1]) == 1)
            far.pushInput(written);
    });
    m_table.SetModePort("COM1");
    m_table.SetTickedTerminals({1, 2});
    m_table.SetThreadMode(tavrin::ThreadModeValue::LinkTest);
    steps->Begin();
    step();
    std::vector<std::pair<int, int>> expected = {{1, tavrin::TestEchoCorrect}, {2, tavrin::TestNoAnswer}};
    EXPECT_EQ(view.testResults, expected);
    EXPECT_EQ(steps->TestSeq(), 2);
    EXPECT_EQ(m_table.ThreadMode(), tavrin::ThreadModeValue::LinkTest); // the test runs pass after pass
}

TEST_F(PollingThreadTest, LinkTestWithoutTickedTerminalsPausesInsteadOfSpinning)
{
    addPort("Com1", {"001"});
    createSteps(inlineMain);
    m_table.SetModePort("Com1");
    m_table.SetThreadMode(tavrin::ThreadModeValue::LinkTest);
    double before = clock.sleptMs();
    step(5);
    EXPECT_GE(clock.sleptMs() - before, 5 * m_table.WaitTime());
    EXPECT_TRUE(view.testResults.empty());
}

struct DownloadCase {
    const char* name;
    bool confirmed;
    bool throws;
};

class DownloadEnd : public PollingFixture, public ::testing::WithParamInterface<DownloadCase> { };

TEST_P(DownloadEnd, RestoresModeAndWaitTimeAndResetsTheButton)
{
    addPort("Com1", {"001"});
    createSteps(inlineMain);
    relay.downloadConfirmed = GetParam().confirmed;
    bool ran = false;
    steps->setDownload([&](const tavrin::TIntArr&, const std::vector<bool>&) {
        ran = true;
        m_table.SetWaitTime(300.0);
        if (GetParam().throws)
            throw std::runtime_error("download broke off");
    });
    m_table.SetWaitTimeSetting(80);
    m_table.SetWaitTime(60.0);
    m_table.SetModePort("Com1");
    m_table.SetThreadMode(tavrin::ThreadModeValue::Download);
    steps->Begin();
    steps->RunProtectedStep();
    EXPECT_EQ(ran, GetParam().confirmed);
    EXPECT_EQ(m_table.ThreadMode(), tavrin::ThreadModeValue::Polling);
    EXPECT_EQ(m_table.WaitTime(), 80.0);
    EXPECT_EQ(view.buttonResets.load(), 1);
    EXPECT_EQ(logText().find("download broke off") != std::string::npos, GetParam().throws);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, DownloadEnd,
    ::testing::Values(DownloadCase{"HostDidNotConfirm", false, false}, DownloadCase{"Completed", true, false},
        DownloadCase{"Threw", true, true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(PollingThreadTest, TheListIsRefreshedOnlyWhenWhatItShowsChanges)
{
    auto port = addPort("Com1", {"001", "002"});
    createSteps(inlineMain);
    {
        tavrin::TerminalTable::Locked locked = records();
        tavrin::TDcjXx& t = locked->Ports[0].Terminals[0];
        t.LoginState = '1';
        t.WaiterName = "Li";
    }
    int polls = 0;
    bool powerOnSent = false;
    port->setResponder([&](platform::serial::FakePort& far, std::string_view written) {
        std::string w = hex(written);
        if (w != kPoll1 && w != kPoll2)
            return;
        ++polls;
        // Idle answers from both terminals, then one power-on of the logged-in one.
        if (polls >= 400 && !powerOnSent && w == kPoll1) {
            powerOnSent = true;
            far.pushInput(bytes(kPowerOn1));
        } else {
            far.pushInput(bytes(w)); // the idle answer is the poll's own bytes
        }
    });
    steps->Begin();
    for (int i = 0; i < 200000 && polls < 399; ++i)
        step();
    EXPECT_EQ(view.syncs.load(), 0) << "idle answers change nothing the list shows";
    for (int i = 0; i < 200000 && polls < 800; ++i)
        step();
    EXPECT_EQ(view.syncs.load(), 1) << "the power-on logged terminal 1 off";
    {
        tavrin::TerminalTable::Locked locked = records();
        EXPECT_EQ(locked->Ports[0].Terminals[0].LoginState, '0');
    }
}
