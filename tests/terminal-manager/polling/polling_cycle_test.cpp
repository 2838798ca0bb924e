// The polling cycle on one fake base station with terminals 001 and 002, driven
// step by step on the FakeClock: each scenario is the list of frames written to the
// port, each with what the terminal answers to it.

#include "tests/terminal-manager/polling/PollingHarness.h"

#include <algorithm>
#include <vector>

using namespace polling_test;

namespace {

const std::string kReplyRow = "OK                  "; // one 20-byte display row

struct Scenario {
    const char* name;
    std::vector<PollingFixture::Exchange> exchanges;
    std::vector<std::string> relayedPayloads;
};

class PollingCycleScenario : public PollingFixture, public ::testing::WithParamInterface<Scenario> { };
class PollingCycleTest : public PollingFixture { };

std::vector<Scenario> scenarios()
{
    const std::string p1of3 = request(1, 40, 3, 1, "AA");
    const std::string p2of3 = request(1, 40, 3, 2, "BB");
    const std::string p3of3 = request(1, 40, 3, 3, "CC");
    const std::string reply = dataFrame(1, 40, 1, 1, kReplyRow);
    std::string overLong = "00"; // a start byte and 205 more without an end
    for (int i = 0; i < 205; ++i)
        overLong += " 41";
    return {
        {"SinglePacketRequestIsHandedOnWithoutAck",
            {{poll(1), request(1, 40, 1, 1, "XY")}, {reply, ack(1)}, {poll(2), ""}, {poll(1), ""}}, {"XY"}},
        {"ThreePacketsAckedRepeatAckedAgainNotAppended",
            {{poll(1), p1of3}, {ack(1), p2of3}, {ack(1), p2of3}, {ack(1), p3of3}, {reply, ack(1)}, {poll(2), ""}},
            {"AABBCC"}},
        {"BadCheckOnFirstPacketMovesOn", {{poll(1), badCheck(p1of3)}, {poll(2), ""}, {poll(1), ""}}, {}},
        {"BadCheckMidRequestNakedThenAccepted",
            {{poll(1), p1of3}, {ack(1), badCheck(p2of3)}, {nak(1), p2of3}, {ack(1), p3of3}, {reply, ack(1)},
                {poll(2), ""}},
            {"AABBCC"}},
        {"AtMostTwoNaksInARowThenNextTerminal",
            {{poll(1), p1of3}, {ack(1), badCheck(p2of3)}, {nak(1), badCheck(p2of3)}, {nak(1), badCheck(p2of3)},
                {poll(2), ""}},
            {}},
        {"NakFromTerminalWhileCollectingCountsAsBad",
            {{poll(1), p1of3}, {ack(1), nak(1)}, {nak(1), ""}, {nak(1), ""}, {poll(2), ""}}, {}},
        {"SilenceMovesToNextTerminalAndRoundAgain", {{poll(1), ""}, {poll(2), ""}, {poll(1), ""}, {poll(2), ""}}, {}},
        {"FrameOfAnotherTerminalIsRejected", {{poll(1), idle(2)}, {poll(2), ""}}, {}},
        {"ReplySentThreeTimesThenNextTerminal",
            {{poll(1), request(1, 40, 1, 1, "XY")}, {reply, ""}, {reply, ""}, {reply, nak(1)}, {poll(2), ""}}, {"XY"}},
        {"OverLongFrameEndsTheExchange", {{poll(1), overLong}, {poll(2), ""}}, {}},
        {"IdleAnswerEndsWithSilenceRules", {{poll(1), idle(1)}, {poll(2), idle(2)}, {poll(1), ""}}, {}},
    };
}

} // namespace

TEST_P(PollingCycleScenario, WritesAndRelaysAsScripted)
{
    auto port = addPort("Com1", {"001", "002"});
    relay.answer = {{"OK", ""}};
    createSteps(inlineMain);
    script(*port, GetParam().exchanges);
    steps->Begin();
    runScript();
    std::vector<std::string> payloads;
    for (const auto& r : relay.requests)
        payloads.push_back(r.payload);
    EXPECT_EQ(payloads, GetParam().relayedPayloads);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, PollingCycleScenario, ::testing::ValuesIn(scenarios()),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(PollingCycleTest, SilentTerminalCostsOneWaitTimeAndNoSpin)
{
    auto port = addPort("Com1", {"001", "002"});
    createSteps(inlineMain);
    script(*port, {{poll(1), ""}, {poll(2), ""}, {poll(1), ""}});
    steps->Begin();
    int stepsRun = 0;
    while (writeCount() < 3 && stepsRun < 1000) {
        steps->RunProtectedStep();
        ++stepsRun;
    }
    ASSERT_EQ(writeCount(), 3u);
    // Each silent poll costs its transmission time plus the answer wait.
    double each = tavrin::TransmissionTime(4) + m_table.WaitTime();
    EXPECT_NEAR(writeTimes()[1] - writeTimes()[0], each, 0.1);
    EXPECT_NEAR(writeTimes()[2] - writeTimes()[1], each, 0.1);
    // Blocking waits, not a busy loop of steps.
    EXPECT_LT(stepsRun, 20);
}

// Screens of a 10-packet reply: next, next, next (the last screen again), previous.
TEST_F(PollingCycleTest, ReplyScreensPageForwardAndBack)
{
    auto port = addPort("Com1", {"001", "002"});
    // 25 rows of 20 bytes = 500 bytes = 10 packets.
    for (int i = 0; i < 25; ++i)
        relay.answer.push_back({"ROW" + std::to_string(i), ""});
    createSteps(inlineMain);
    std::vector<Exchange> exchanges = {{poll(1), request(1, 40, 1, 1, "Q")}};
    auto packetsOf = [&](int first, int last, const std::string& afterLast) {
        for (int i = first; i <= last; ++i)
            exchanges.push_back({"P" + std::to_string(i), i == last ? afterLast : ack(1)});
    };
    auto nextRound = [&](int command) {
        exchanges.push_back({poll(2), ""});
        exchanges.push_back({poll(1), bare(1, command)});
    };
    packetsOf(1, 4, ack(1));
    nextRound(4);
    packetsOf(5, 8, ack(1));
    nextRound(4);
    packetsOf(9, 10, ack(1));
    nextRound(4);
    packetsOf(9, 10, ack(1));
    nextRound(3);
    packetsOf(5, 8, ack(1));
    exchanges.push_back({poll(2), ""});
    // The reply's packets are known only once laid out: fill them in from the rows.
    std::string rows;
    for (int i = 0; i < 25; ++i) {
        std::string row = "ROW" + std::to_string(i);
        row.resize(20, ' ');
        rows += row;
    }
    for (auto& e : exchanges)
        if (e.written[0] == 'P') {
            int number = std::stoi(e.written.substr(1));
            e.written = dataFrame(1, 40, 10, number, rows.substr(static_cast<std::size_t>(number - 1) * 50, 50));
        }
    script(*port, exchanges);
    steps->Begin();
    runScript();
    EXPECT_EQ(relay.requests.size(), 1u);
}

TEST_F(PollingCycleTest, NextOnFullLastScreenSendsNothing)
{
    auto port = addPort("Com1", {"001"});
    for (int i = 0; i < 20; ++i) // 8 packets
        relay.answer.push_back({"R", ""});
    createSteps(inlineMain);
    std::vector<Exchange> exchanges = {{poll(1), request(1, 40, 1, 1, "Q")}};
    for (int screen = 0; screen < 2; ++screen) {
        for (int i = 0; i < 4; ++i)
            exchanges.push_back({"", ack(1)});
        exchanges.push_back({poll(1), screen == 0 ? bare(1, 4) : bare(1, 4)});
    }
    // After the second screen, "next" sends nothing: the terminal is polled again.
    exchanges.push_back({poll(1), ""});
    script(*port, exchanges);
    steps->Begin();
    for (int i = 0; i < 20000 && writeCount() < exchanges.size(); ++i)
        steps->RunProtectedStep();
    EXPECT_EQ(writeCount(), exchanges.size());
    {
        tavrin::TerminalTable::Locked locked = records();
        EXPECT_EQ(locked->Ports[0].Terminals[0].PacketIndex, 8);
    }
}

// A message-waiting poll answered with the idle answer sends the first queued
// message; the reply frames keep the type of the last real request, and the host
// hears nothing of it.
TEST_F(PollingCycleTest, MessageWaitingPollSendsTheQueuedMessageAndKeepsLastType)
{
    auto port = addPort("Com1", {"001"});
    createSteps(inlineMain);
    const std::string first = tavrin::BuildDataFrame(1, 28, 1, 1, "first");
    const std::string second = tavrin::BuildDataFrame(1, 28, 1, 1, "second");
    {
        tavrin::TerminalTable::Locked locked = records();
        tavrin::TDcjXx& terminal = locked->Ports[0].Terminals[0];
        terminal.LastType = 40;
        terminal.QueuedFrames = {first, second};
        terminal.QueuedCount = 2;
    }
    script(*port,
        {{poll(1), ""}, {bare(1, 3), idle(1)}, {hex(first), ack(1)}, {bare(1, 3), idle(1)}, {hex(second), ack(1)},
            {poll(1), ""}});
    steps->Begin();
    runScript();
    EXPECT_TRUE(relay.requests.empty());
    tavrin::TerminalTable::Locked held = records();
    const tavrin::TDcjXx& terminal = held->Ports[0].Terminals[0];
    EXPECT_EQ(terminal.LastType, 40);
    EXPECT_TRUE(terminal.QueuedFrames.empty());
    EXPECT_EQ(terminal.QueuedCount, 0);
}

// A count of waiting messages without the frames (they were taken meanwhile) is put
// right at the message-waiting poll instead of polling for messages for ever.
TEST_F(PollingCycleTest, MessageWaitingPollWithoutFramesClearsTheCount)
{
    auto port = addPort("Com1", {"001"});
    createSteps(inlineMain);
    {
        tavrin::TerminalTable::Locked locked = records();
        locked->Ports[0].Terminals[0].QueuedCount = 3;
    }
    script(*port, {{poll(1), ""}, {bare(1, 3), idle(1)}, {poll(1), ""}});
    steps->Begin();
    runScript();
    EXPECT_TRUE(relay.requests.empty());
    {
        tavrin::TerminalTable::Locked locked = records();
        EXPECT_EQ(locked->Ports[0].Terminals[0].QueuedCount, 0);
    }
}

// After a screen was broken off, the acknowledgement of a power-on reply ends the
// exchange instead of sending the next packet of the old reply.
TEST_F(PollingCycleTest, AckOfSingleFrameAfterBrokenScreenEndsExchange)
{
    auto port = addPort("Com1", {"001"});
    for (int i = 0; i < 25; ++i)
        relay.answer.push_back({"ROW", ""});
    createSteps(inlineMain);
    std::string rows;
    for (int i = 0; i < 25; ++i)
        rows += "ROW                 ";
    std::string p1 = dataFrame(1, 40, 10, 1, rows.substr(0, 50));
    std::string p2 = dataFrame(1, 40, 10, 2, rows.substr(50, 50));
    script(*port,
        {{poll(1), request(1, 40, 1, 1, "Q")}, {p1, ack(1)}, {p2, ""}, {p2, ""}, {p2, ""}, {poll(1), bare(1, 5)},
            {"POWERON", ack(1)}, {poll(1), ""}});
    // Only the first request is answered; the power-on request is just recorded.
    relay.onProcess = [&] { relay.answer.clear(); };
    steps->Begin();
    for (int i = 0; i < 20000 && writeCount() < 8; ++i)
        steps->RunProtectedStep();
    ASSERT_EQ(writeCount(), 8u);
    EXPECT_EQ(writes()[6].substr(0, 14), "00 01 FE 05 FA");
    EXPECT_EQ(writes()[7], poll(1));
    {
        tavrin::TerminalTable::Locked locked = records();
        EXPECT_EQ(locked->Ports[0].Terminals[0].PacketIndex, 2);
    }
    EXPECT_EQ(relay.requests.back().type, 5);
}

// A station that hangs up makes every wait end at once; the other station's silent
// terminals still cost one answer wait each, on the clock, not a spin of steps.
TEST_F(PollingCycleTest, HungUpStationDoesNotMakeThePassSpin)
{
    auto gone = addPort("Com1", {"001"});
    auto port = addPort("Com2", {"002", "003"});
    createSteps(inlineMain);
    script(*port, {{poll(2), ""}, {poll(3), ""}, {poll(2), ""}, {poll(3), ""}});
    steps->Begin();
    gone->hangUp();
    double start = clock.nowMs();
    int stepsRun = 0;
    while (writeCount() < 4 && stepsRun < 5000) {
        steps->RunProtectedStep();
        ++stepsRun;
    }
    EXPECT_EQ(writeCount(), 4u);
    EXPECT_GE(clock.nowMs() - start, 3 * m_table.WaitTime());
    EXPECT_LT(stepsRun, 200);
}

// The first station failed to open: its terminals time out on every visit, and the
// passes still pause for the other station's answer waits instead of spinning.
TEST_F(PollingCycleTest, StationThatFailedToOpenDoesNotMakeThePassSpin)
{
    tavrin::TMComDcj missing;
    missing.PortName = "Com9"; // no fake behind it: opening fails
    missing.Terminals.resize(2);
    missing.Terminals[0].No = "001";
    missing.Terminals[1].No = "002";
    {
        tavrin::TerminalTable::Locked locked = records();
        locked->Ports.push_back(missing);
    }
    auto port = addPort("Com2", {"003"});
    createSteps(inlineMain);
    {
        tavrin::TerminalTable::Locked locked = records();
        ASSERT_EQ(locked->Ports[0].Handle, nullptr);
    }
    script(*port, {{poll(3), ""}, {poll(3), ""}, {poll(3), ""}});
    steps->Begin();
    int stepsRun = 0;
    while (writeCount() < 3 && stepsRun < 5000) {
        steps->RunProtectedStep();
        ++stepsRun;
    }
    EXPECT_EQ(writeCount(), 3u);
    EXPECT_LT(stepsRun, 200);
}

namespace {

// Two stations, terminal 001 on Com1 and 002 on Com2; every frame written to Com2 is
// kept with its time.
class TwoStations : public PollingFixture {
protected:
    void SetUp() override
    {
        PollingFixture::SetUp();
        com1 = addPort("Com1", {"001"});
        com2 = addPort("Com2", {"002"});
        relay.answer = {{"OK", ""}};
        createSteps(inlineMain);
    }
    // Com2's far side: records each write, then answers it.
    void onCom2(std::function<void(platform::serial::FakePort&, const std::string&)> answer)
    {
        com2->setResponder([this, answer](platform::serial::FakePort& far, std::string_view written) {
            toCom2.push_back(hex(written));
            if (answer)
                answer(far, toCom2.back());
        });
    }
    void stepUntil(const std::function<bool()>& done, int maxSteps = 200000)
    {
        for (int i = 0; i < maxSteps && !done(); ++i)
            steps->RunProtectedStep();
    }
    std::size_t count(const std::string& frame) const
    {
        return static_cast<std::size_t>(std::count(toCom2.begin(), toCom2.end(), frame));
    }
    void runFor(double ms)
    {
        const double until = clock.nowMs() + ms;
        stepUntil([&] { return clock.nowMs() >= until; });
    }
    // The log's entries are keyed by the time of day: let it follow the clock, so that
    // no entry takes the place of an earlier one.
    void logTimeFollowsTheClock()
    {
        platform::clock::LocalDateTime local = platform::clock::FakeClock::defaultLocal();
        local.second += static_cast<int>(clock.nowMs() / 1000);
        local.minute += local.second / 60;
        local.second %= 60;
        clock.setLocal(local);
    }

    std::shared_ptr<platform::serial::FakePort> com1;
    std::shared_ptr<platform::serial::FakePort> com2;
    std::vector<std::string> toCom2;
};

} // namespace

// Terminal 001 answers a poll 10 ms late with a request (so the thread waits and finds
// only Com1 ready), and the host takes 500 ms over it. What terminal 002 sends
// meanwhile waits on Com2 and is read when the thread comes back, though Com2's
// answer wait ran out long before: a request is relayed, an acknowledgement taken.
TEST_F(TwoStations, WhatATerminalSendsWhileAnotherPortIsRelayedIsReadAfterwards)
{
    onCom2({});
    com1->setResponder([&](platform::serial::FakePort& far, std::string_view written) {
        if (hex(written) == poll(1) && relay.requests.empty())
            far.scheduleInput(clock.nowMs() + 10, bytes(request(1, 40, 1, 1, "R1")));
    });
    relay.onProcess = [&] {
        if (relay.requests.size() == 1) {
            clock.advance(500);
            com2->pushInput(bytes(request(2, 40, 1, 1, "R2")));
        }
    };
    steps->Begin();
    stepUntil([&] { return relay.requests.size() == 2; });
    ASSERT_EQ(relay.requests.size(), 2u);
    EXPECT_EQ(relay.requests[1].port, 1);
    EXPECT_EQ(relay.requests[1].payload, "R2");
}

TEST_F(TwoStations, AnAcknowledgementSentWhileAnotherPortIsRelayedIsTaken)
{
    // 002 asks first and gets its one reply packet; only then does 001 ask, and 002's
    // acknowledgement comes while 001's request is with the host.
    const std::string reply2 = dataFrame(2, 40, 1, 1, "OK                  ");
    onCom2([&](platform::serial::FakePort& far, const std::string& written) {
        if (written == poll(2) && relay.requests.empty())
            far.pushInput(bytes(request(2, 40, 1, 1, "R2")));
    });
    com1->setResponder([&](platform::serial::FakePort& far, std::string_view written) {
        if (hex(written) == poll(1) && count(reply2) == 1 && relay.requests.size() == 1)
            far.scheduleInput(clock.nowMs() + 10, bytes(request(1, 40, 1, 1, "R1")));
    });
    std::size_t writesAtAck = 0;
    relay.onProcess = [&] {
        if (relay.requests.size() == 2) {
            clock.advance(500);
            com2->pushInput(bytes(ack(2)));
            writesAtAck = toCom2.size();
        }
    };
    steps->Begin();
    stepUntil([&] { return writesAtAck > 0 && toCom2.size() > writesAtAck; });
    ASSERT_EQ(relay.requests.size(), 2u);
    ASSERT_GT(toCom2.size(), writesAtAck);
    EXPECT_EQ(toCom2[writesAtAck - 1], reply2); // the packet waited for its acknowledgement
    EXPECT_EQ(toCom2[writesAtAck], poll(2)) << "the acknowledged packet was sent again";
    EXPECT_EQ(count(reply2), 1u);
}

// Com2's line takes nothing: its frames wait for it while Com1 goes on polling its
// terminal, which answers 10 ms after each poll. A frame the line has not taken within
// the write limit is given up and the port moves on by the silence rules; the failure
// is logged once while the line stays stuck, and once more after it has worked again.
TEST_F(TwoStations, ALineThatTakesNothingHoldsUpNoOtherPort)
{
    com2->setWriteRoom(0);
    onCom2({});
    std::vector<double> com1Polls;
    com1->setResponder([&](platform::serial::FakePort& far, std::string_view written) {
        if (hex(written) == poll(1)) {
            logTimeFollowsTheClock();
            com1Polls.push_back(clock.nowMs());
            far.scheduleInput(clock.nowMs() + 10, bytes(idle(1)));
        }
    });
    const std::string timedOut = "write timed out on Com2";
    steps->Begin();
    runFor(12000); // past two write limits
    EXPECT_TRUE(toCom2.empty());
    // Each poll of Com1 costs the answer, then the answer wait of silence after it.
    ASSERT_GT(com1Polls.size(), 12000u / 100);
    double longestGap = 0;
    for (std::size_t i = 1; i < com1Polls.size(); ++i)
        longestGap = std::max(longestGap, com1Polls[i] - com1Polls[i - 1]);
    EXPECT_LT(longestGap, 100) << "a poll of Com1 waited for Com2's line";
    EXPECT_EQ(occurrences(logText(), timedOut), 1u) << logText();

    com2->setWriteRoom(std::nullopt); // the line takes bytes again: whole polls go out
    runFor(500);
    ASSERT_FALSE(toCom2.empty());
    EXPECT_EQ(toCom2.front(), poll(2));
    com2->setWriteRoom(0);
    runFor(6000);
    EXPECT_EQ(occurrences(logText(), timedOut), 2u) << logText();
}

// A line that takes three bytes of a poll and then nothing for a while gets the rest
// once it has room again, and the terminal's answer wait runs from the frame's last
// byte: a silent terminal 002 is polled again one answer wait after it.
TEST_F(TwoStations, AFrameTakenInPiecesStartsItsAnswerWaitAtItsLastByte)
{
    com2->setWriteRoom(3);
    std::vector<double> pieceTimes;
    onCom2([&](platform::serial::FakePort& far, const std::string&) {
        pieceTimes.push_back(clock.nowMs());
        if (pieceTimes.size() == 1)
            far.setWriteRoom(0);
    });
    com1->setResponder([&](platform::serial::FakePort& far, std::string_view written) {
        if (pieceTimes.size() == 1 && clock.nowMs() >= pieceTimes[0] + 100)
            com2->setWriteRoom(std::nullopt);
        if (hex(written) == poll(1))
            far.scheduleInput(clock.nowMs() + 10, bytes(idle(1)));
    });
    steps->Begin();
    stepUntil([&] { return pieceTimes.size() >= 3; });
    ASSERT_EQ(toCom2.size(), 3u);
    EXPECT_EQ(toCom2[0], "00 02 FD");
    EXPECT_EQ(toCom2[1], "FF");
    EXPECT_EQ(toCom2[2], poll(2));
    EXPECT_GE(pieceTimes[1] - pieceTimes[0], 100);
    EXPECT_GE(pieceTimes[2] - pieceTimes[1], tavrin::TransmissionTime(4) + m_table.WaitTime());
}

// Com1's far side hangs up while a poll waits for its line, and from then on the line
// reports the hang-up to every wait. Com2's terminal answers each poll 10 ms later with
// the idle answer: it is polled again one answer wait after its answer, as it was
// before the hang-up (nothing sleeps past its answer), and the dead line is logged once.
TEST_F(TwoStations, ALineThatHangsUpSlowsNoOtherPort)
{
    std::vector<double> com2Polls;
    onCom2([&](platform::serial::FakePort& far, const std::string& written) {
        if (written == poll(2)) {
            logTimeFollowsTheClock();
            com2Polls.push_back(clock.nowMs());
            far.scheduleInput(clock.nowMs() + 10, bytes(idle(2)));
        }
    });
    com1->setWriteRoom(0);
    steps->Begin();
    runFor(2000);
    const std::size_t before = com2Polls.size();
    com1->hangUp();
    int stepsRun = 0;
    stepUntil([&] { return ++stepsRun, com2Polls.size() >= 2 * before; });

    ASSERT_GT(before, 10u);
    ASSERT_GE(com2Polls.size(), 2 * before);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < before; ++i)
        gaps.push_back(com2Polls[i] - com2Polls[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    const double usual = gaps[gaps.size() / 2];
    EXPECT_NEAR(usual, 10 + m_table.WaitTime(), 0.1);
    for (std::size_t i = before; i < com2Polls.size(); ++i)
        EXPECT_NEAR(com2Polls[i] - com2Polls[i - 1], usual, 0.1) << "poll " << i << " of Com2, after the hang-up";
    EXPECT_EQ(occurrences(logText(), "Com1"), 1u) << logText();
    // Waits that block, not a turn of the steps for every byte of the clock.
    EXPECT_LT(stepsRun, 40 * static_cast<int>(before));
}
