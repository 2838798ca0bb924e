// The menu-data download: its frames, ratings and texts as pure functions, then whole
// downloads on a FakePort and the FakeClock with scripted terminals, asserting the
// frames, the pauses and the row texts in the order they happen.

#include "terminal-manager/link/TraceSink.h"
#include "terminal-manager/polling/LinkTest.h"
#include "terminal-manager/polling/TestGrid.h"
#include "tests/terminal-manager/polling/DownloadHarness.h"
#include "tests/terminal-manager/polling/TableGrid.h"

using namespace download_test;
using polling_test::bytes;
using tavrin::BuildRecordFrame;
using tavrin::BuildShortFrame;

namespace {

struct FrameCase {
    const char* name;
    std::string frame;
    std::string expected;
};

std::string blanks(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += " 20";
    return out;
}

class FrameTable : public ::testing::TestWithParam<FrameCase> { };

} // namespace

TEST_P(FrameTable, BytesOnTheLine) { EXPECT_EQ(hex(GetParam().frame), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Download, FrameTable,
    ::testing::Values(FrameCase{"Notice", tavrin::BuildShortFrame(5, tavrin::kTypeDownloadNotice), "00 05 FA 23 DC FF"},
        FrameCase{"Poll", tavrin::BuildShortFrame(5, 0), "00 05 FA FF"},
        FrameCase{"End", tavrin::BuildShortFrame(5, tavrin::kTypeNextScreen), "00 05 FA 04 FB FF"},
        FrameCase{"OneCategoryRecord", BuildRecordFrame(3, 1, 1, gbk("热菜")),
            "00 FE 01 04 FB 10 02 01 02 01 C8 C8 B2 CB" + blanks(8) + " 14 FF"},
        FrameCase{"EmptyFileSendsOneBlankRecord", BuildRecordFrame(11, 1, 1, ""),
            "00 FE 01 0C F3 1A 02 01 02 01" + blanks(22) + " 47 FF"},
        FrameCase{"CountsPast200", BuildRecordFrame(2, 450, 201, ""),
            "00 FE 01 03 FC 6F 33 03 02 02" + blanks(107) + " 1B FF"},
        // 10 + 1 ASCII bytes, then a double-byte character across the 12-byte width.
        FrameCase{"OverlongTextCutAtACharacter", BuildRecordFrame(3, 1, 1, "ABCDEFGHIJK" + gbk("热菜")),
            "00 FE 01 04 FB 10 02 01 02 01 41 42 43 44 45 46 47 48 49 4A 4B 20 29 FF"},
        FrameCase{"LargestCount", tavrin::TwoByteCount(tavrin::kMaxCategoryRecords), "C8 FE"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

class DownloadRulesTest : public polling_test::PollingFixture { };

TEST_F(DownloadRulesTest, FrameBytesInARecordBecomeBlanksAndAreLogged)
{
    std::string frame = BuildRecordFrame(3, 1, 1,
        std::string("A\x00"
                    "B\xFF"
                    "C",
            5));
    EXPECT_EQ(hex(frame.substr(10, 12)), "41 20 42 20 43" + blanks(7));
    EXPECT_NE(logText().find("frame byte"), std::string::npos);
    EXPECT_EQ(frame.find('\xFF'), frame.size() - 1);
}

TEST_F(DownloadRulesTest, EvaluateAnswerRatesEveryKindOfAnswer)
{
    struct Case {
        const char* answer;
        int rating;
    } cases[] = {
        {"", 17}, {"12 34 56", 9}, {"00 05 FA FF", 9}, {"00 05 FA 02 FD FF", 6}, {"00 05 FA 21 DE FF", 6},
        {"00 05 FA 01 FE FF", 5}, {"00 06 F9 01 FE FF", 9}, // terminal 6 answering a poll of 5
    };
    for (const Case& c : cases)
        EXPECT_EQ(tavrin::EvaluateAnswer(5, bytes(c.answer)), c.rating) << c.answer;
}

TEST(DownloadStateText, EveryTextOfTheTable)
{
    using tavrin::DownloadStateText;
    struct Case {
        bool running;
        bool good;
        int state;
        const char* text;
    } cases[] = {
        {false, true, 3, "用户终止"},
        {false, false, 0, "用户终止"},
        {true, true, 0, "正准备下载"},
        {true, false, 0, "正在搜索中..."},
        {true, true, 1, "下载成功!"},
        {true, false, 1, "下载失败!"},
        {true, true, 2, "正在下载...          菜品数据  1/3"},
        {true, true, 6, "正在下载...          菜品套餐内容数据  1/3"},
        {true, false, 2, "下载失败!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(DownloadStateText(c.running, c.good, c.state, 1, 3)), c.text) << c.text;
}

using grid_test::TableGrid;

TEST(DownloadStateRow, WrittenIntoTheTerminalsRowAndNowhereWithoutOne)
{
    TableGrid grid;
    grid.cells = {{"机 号", "下 传 情 况"}, {"001", ""}, {"005", ""}};
    tavrin::WriteDownloadState(grid, 5, "x");
    tavrin::WriteDownloadState(grid, 7, "y");
    EXPECT_EQ(grid.cells[2][1], "x");
    EXPECT_EQ(grid.cells[1][1], "");
}

// Whole downloads: terminals on Com1, the download on the fixture's FakeClock.
class MenuDownloadTest : public polling_test::PollingFixture {
protected:
    void SetUp() override
    {
        PollingFixture::SetUp();
        m_table.SetDownloadRunning(1);
        m_table.SetWaitTime(60.0);
    }

    // portClock: what the port's waits run on (the fixture's FakeClock unless given).
    void open(const std::vector<std::string>& numbers, platform::clock::Clock* portClock = nullptr)
    {
        m_port = addPort("Com1", numbers, portClock);
        tavrin::OpenAllPorts(m_table);
        tavrin::SelectPort(m_table, lines, "Com1");
        far = std::make_unique<FarSide>(*m_port, events);
        for (const std::string& n : numbers)
            far->terminals[std::stoi(n)];
    }

    void run(const tavrin::TIntArr& terminals, std::vector<int> categories)
    {
        std::vector<bool> selection(12, false);
        for (int index : categories)
            selection[static_cast<std::size_t>(index)] = true;
        download.DownloadMenuData(terminals, selection);
    }

    platform::serial::FakePort& port() { return *m_port; }
    Events writes() const { return only(events, "W "); }
    Events pauses() const { return only(events, "P "); }
    int countWrites(const std::string& frameHex) const
    {
        Events w = writes();
        return static_cast<int>(std::count(w.begin(), w.end(), frameHex));
    }

    Events events;
    FakeHostFiles files;
    RecordingDownloadView page{events};
    PauseRecordingClock pauseClock{clock, events};
    tavrin::ThreadMessageQueue queue{pauseClock};
    tavrin::ThreadLines lines{m_table};
    tavrin::MenuDownload download{m_table, lines, files, inlineMain, page, queue, clock};
    std::unique_ptr<FarSide> far;

private:
    std::shared_ptr<platform::serial::FakePort> m_port;
};

TEST_F(MenuDownloadTest, TwoTerminalsTakeThreeRecordsAndEndWithSuccess)
{
    open({"001", "002"});
    files.categories[3] = {gbk("热菜"), gbk("凉菜"), gbk("汤")};
    run({1, 2}, {3});
    Events w = writes();
    ASSERT_EQ(w.size(), 2u + 3u * 3u + 2u);
    EXPECT_EQ(w[0], "00 01 FE 23 DC FF");
    EXPECT_EQ(w[1], "00 02 FD 23 DC FF");
    for (int r = 1; r <= 3; ++r) {
        std::size_t at = 2 + static_cast<std::size_t>(r - 1) * 3;
        EXPECT_EQ(w[at], hex(BuildRecordFrame(3, 3, r, files.categories[3][static_cast<std::size_t>(r - 1)])));
        EXPECT_EQ(w[at + 1], "00 01 FE FF");
        EXPECT_EQ(w[at + 2], "00 02 FD FF");
    }
    EXPECT_EQ(w[11], "00 01 FE 04 FB FF");
    EXPECT_EQ(w[12], "00 02 FD 04 FB FF");
    EXPECT_EQ(pauses(), (Events{"500", "100", "100", "100"}));
    EXPECT_EQ(page.last[1], "下载成功!");
    EXPECT_EQ(page.last[2], "下载成功!");
    EXPECT_EQ(m_table.WaitTime(), 300.0);
    Events texts = only(events, "S 1 ");
    EXPECT_EQ(texts.front(), "正在搜索中...");
    EXPECT_EQ(texts[1], "正准备下载");
    EXPECT_EQ(texts[2], "正在下载...          菜品类别数据  1/3");
    EXPECT_EQ(m_table.CopyDownloadMarks().good, (std::vector<bool>{true, true}));
}

TEST_F(MenuDownloadTest, ATerminalRefusingARecordTenTimesDropsOutWithoutEndFrame)
{
    open({"001", "002", "003"});
    files.categories[3] = {"A", "B", "C"};
    far->terminals[2].answer = [](int, int record, int) { return record == 2 ? PollAnswer::Nak : PollAnswer::Confirm; };
    run({1, 2, 3}, {3});
    const std::string record2 = hex(BuildRecordFrame(3, 3, 2, "B"));
    EXPECT_EQ(countWrites(record2), 1 + 9);
    EXPECT_EQ(countWrites("00 02 FD FF"), 1 + 10 + 0);
    EXPECT_EQ(countWrites("00 03 FC FF"), 3);
    EXPECT_EQ(countWrites("00 02 FD 04 FB FF"), 0);
    EXPECT_EQ(countWrites("00 01 FE 04 FB FF"), 1);
    EXPECT_EQ(page.last[2], "下载失败!");
    EXPECT_EQ(page.last[1], "下载成功!");
    EXPECT_EQ(page.last[3], "下载成功!");
}

struct FailedPollCase {
    const char* name;
    PollAnswer answer;
};

class FailedPoll : public MenuDownloadTest, public ::testing::WithParamInterface<FailedPollCase> { };

// Nine failed polls and a confirmation on the tenth keep the terminal in.
TEST_P(FailedPoll, CountsTowardsTheTenTries)
{
    open({"001"});
    files.categories[4] = {"ROOM"};
    PollAnswer bad = GetParam().answer;
    far->terminals[1].answer = [bad](int, int, int poll) { return poll < 10 ? bad : PollAnswer::Confirm; };
    run({1}, {4});
    EXPECT_EQ(countWrites("00 01 FE FF"), 10);
    EXPECT_EQ(countWrites(hex(BuildRecordFrame(4, 1, 1, "ROOM"))), 10);
    EXPECT_EQ(page.last[1], "下载成功!");
}

INSTANTIATE_TEST_SUITE_P(Answers, FailedPoll,
    ::testing::Values(FailedPollCase{"Nak", PollAnswer::Nak}, FailedPollCase{"StorageError", PollAnswer::StorageError},
        FailedPollCase{"Idle", PollAnswer::Idle}, FailedPollCase{"Silence", PollAnswer::Silence},
        FailedPollCase{"BrokenFrame", PollAnswer::Broken}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct LateAnswerCase {
    const char* name;
    const char* trigger; // the write after which the late bytes come (its first time)
    std::string late;
    bool nakFirstPollOfOne; // terminal 1 has not got the record at its first poll
    std::vector<std::pair<const char*, int>> writes; // frame, times written
};

void PrintTo(const LateAnswerCase& c, std::ostream* out) { *out << c.name; }

class LateAnswer : public MenuDownloadTest, public ::testing::WithParamInterface<LateAnswerCase> { };

// A late answer to an earlier frame lies on the line, or comes in, when the download
// reads the answer to the frame it just wrote: it is not taken for that answer, and
// the answer behind it is not thrown away with it.
TEST_P(LateAnswer, IsNotTakenForTheAnswerToANewFrame)
{
    const LateAnswerCase& c = GetParam();
    open({"001", "002"});
    files.categories[3] = {"A"};
    if (c.nakFirstPollOfOne)
        far->terminals[1].answer = [](int, int, int poll) { return poll == 1 ? PollAnswer::Nak : PollAnswer::Confirm; };
    bool sent = false;
    far->arrivesFirst = [&](const std::string& w) {
        if (sent || hex(w) != c.trigger)
            return std::string();
        sent = true;
        return c.late;
    };
    run({1, 2}, {3});
    EXPECT_TRUE(sent);
    for (const auto& [frame, times] : c.writes)
        EXPECT_EQ(countWrites(frame), times) << frame;
    EXPECT_EQ(page.last[1], "下载成功!");
    EXPECT_EQ(page.last[2], "下载成功!");
}

const std::string kRecordA = hex(BuildRecordFrame(3, 1, 1, "A"));

INSTANTIATE_TEST_SUITE_P(Download, LateAnswer,
    ::testing::Values(
        // The polling cycle's last poll went to terminal 2; its idle answer comes once
        // the download has sent terminal 1 the notice.
        LateAnswerCase{"PollOfThePollingCycleAtTheFirstNotice", "00 01 FE 23 DC FF", BuildShortFrame(2, 0), false,
            {{"00 01 FE 23 DC FF", 1}, {"00 02 FD 23 DC FF", 1}}},
        // Terminal 1's confirmation of the record, late, while terminal 2 is polled.
        LateAnswerCase{"ConfirmationOfAnotherTerminalAtAPoll", "00 02 FD FF", BuildShortFrame(1, 1), false,
            {{kRecordA.c_str(), 1}, {"00 02 FD FF", 1}}},
        // Terminal 1's acknowledgement of the notice comes during the pause after the
        // record: it does not stand for the record, which it has not got.
        LateAnswerCase{"OwnNoticeAcknowledgementBeforeThePoll", kRecordA.c_str(), BuildShortFrame(1, 1), true,
            {{kRecordA.c_str(), 2}, {"00 01 FE FF", 2}}},
        LateAnswerCase{"AcknowledgementOfAnotherTerminalAtTheEndFrame", "00 02 FD 04 FB FF", BuildShortFrame(1, 1),
            false, {{"00 02 FD 04 FB FF", 1}, {"00 01 FE 04 FB FF", 1}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(MenuDownloadTest, NoNoticeAcknowledgedInThirtySecondsShowsTheFailureBox)
{
    open({"001", "002"});
    far->terminals[1].ackNotice = false;
    far->terminals[2].ackNotice = false;
    files.categories[3] = {"A"};
    const double start = clock.nowMs();
    run({1, 2}, {3});
    for (const std::string& w : writes())
        EXPECT_TRUE(w == "00 01 FE 23 DC FF" || w == "00 02 FD 23 DC FF") << w;
    EXPECT_GE(clock.nowMs() - start, tavrin::MenuDownload::kNoticePhaseMs);
    EXPECT_LT(clock.nowMs() - start, tavrin::MenuDownload::kNoticePhaseMs + 2000);
    EXPECT_EQ(only(events, "box").size(), 1u);
    EXPECT_EQ(page.last[1], "下载失败!");
}

TEST_F(MenuDownloadTest, AnIdleAnswerToTheNoticeIsTakenIn)
{
    open({"001"});
    far->terminals[1].idleToNotice = true;
    files.categories[3] = {"A"};
    run({1}, {3});
    EXPECT_EQ(countWrites(hex(BuildRecordFrame(3, 1, 1, "A"))), 1);
    EXPECT_EQ(page.last[1], "下载成功!");
}

TEST_F(MenuDownloadTest, StopInTheNoticePhaseEndsThoseInAndShowsUserStopEverywhere)
{
    open({"001", "002"});
    far->terminals[2].ackNotice = false;
    int notices = 0;
    far->onWrite = [&](const std::string& w) {
        if (hex(w) == "00 02 FD 23 DC FF" && ++notices == 6)
            m_table.SetDownloadRunning(0);
    };
    files.categories[3] = {"A"};
    run({1, 2}, {3});
    EXPECT_EQ(countWrites("00 01 FE 04 FB FF"), 1);
    EXPECT_EQ(countWrites("00 02 FD 04 FB FF"), 0);
    EXPECT_EQ(countWrites(hex(BuildRecordFrame(3, 1, 1, "A"))), 0);
    EXPECT_EQ(page.last[1], "用户终止");
    EXPECT_EQ(page.last[2], "用户终止");
    EXPECT_TRUE(only(events, "box").empty());
}

TEST_F(MenuDownloadTest, SetMenusGoInTheOrderFiveThenSixWithTheLongerFirstWait)
{
    open({"001"});
    files.categories[5] = {"SET1", "SET2"};
    files.categories[6] = {"PART1"};
    run({1}, {6, 5});
    EXPECT_EQ(files.counted, (std::vector<int>{5, 6}));
    Events w = writes();
    EXPECT_EQ(w[1], hex(BuildRecordFrame(5, 2, 1, "SET1")));
    EXPECT_EQ(w[3], hex(BuildRecordFrame(5, 2, 2, "SET2")));
    EXPECT_EQ(w[5], hex(BuildRecordFrame(6, 1, 1, "PART1")));
    EXPECT_EQ(pauses(), (Events{"500", "100", "1500", "100"}));
}

TEST_F(MenuDownloadTest, AResentFirstDishRecordWaitsTheFullTenSecondsAgain)
{
    open({"001"});
    files.categories[2] = {"D1", "D2"};
    far->terminals[1].answer = [](int, int, int poll) { return poll == 1 ? PollAnswer::Nak : PollAnswer::Confirm; };
    run({1}, {2});
    EXPECT_EQ(pauses(), (Events{"10000", "10000", "250", "200", "100"}));
}

TEST_F(MenuDownloadTest, AMissingEndAcknowledgementShowsFailureAfterEveryRecord)
{
    open({"001"});
    far->terminals[1].ackEnd = false;
    files.categories[3] = {"A"};
    run({1}, {3});
    EXPECT_EQ(countWrites("00 01 FE 04 FB FF"), 3);
    EXPECT_EQ(page.last[1], "下载失败!");
    EXPECT_TRUE(only(events, "box").empty());
}

TEST_F(MenuDownloadTest, AnEmptyOrMissingFileSendsOneBlankRecordAndAMissingLineBlanks)
{
    open({"001"});
    files.categories[4] = {};
    files.categories[5] = {"SET1"};
    run({1}, {4});
    EXPECT_EQ(countWrites(hex(BuildRecordFrame(4, 1, 1, ""))), 1);

    // The file's count says two, its second line is missing: blanks, not "SET1" again.
    events.clear();
    files.countOverride = 2;
    run({1}, {5});
    EXPECT_EQ(countWrites(hex(BuildRecordFrame(5, 2, 1, "SET1"))), 1);
    EXPECT_EQ(countWrites(hex(BuildRecordFrame(5, 2, 2, ""))), 1);
}

TEST_F(MenuDownloadTest, ACategoryPastTheLargestCountIsCutAndLogged)
{
    open({"001"});
    files.categories[3] = {"A"};
    files.countOverride = 60000;
    far->onWrite = [this](const std::string& w) {
        if (static_cast<unsigned char>(w[1]) == tavrin::kAllTerminals)
            m_table.SetDownloadRunning(0);
    };
    run({1}, {3});
    EXPECT_EQ(writes()[1], hex(BuildRecordFrame(3, tavrin::kMaxCategoryRecords, 1, "A")));
    EXPECT_NE(logText().find("60000 records"), std::string::npos);
}

TEST_F(MenuDownloadTest, HostNoticesBetweenRecordsAreDropped)
{
    open({"001"});
    files.categories[3] = {"A", "B"};
    far->onWrite = [&](const std::string& w) {
        if (static_cast<unsigned char>(w[1]) == tavrin::kAllTerminals)
            queue.post({0x500, 0, 3}); // a host notice
    };
    run({1}, {3});
    EXPECT_EQ(queue.size(), 0u);
}

// The FakeClock as a port waits on it, with things that happen at set times: each
// runs once the clock has come to its time (a line that takes bytes again, the stop
// button pressed).
class ActionClock final : public platform::clock::Clock {
public:
    explicit ActionClock(platform::clock::FakeClock& inner)
        : m_inner(inner)
    {
    }
    void at(double ms, std::function<void()> action) { m_actions.push_back({ms, std::move(action)}); }
    double nowMs() const override { return m_inner.nowMs(); }
    void sleepMs(double ms) override
    {
        m_inner.sleepMs(ms);
        for (Action& action : m_actions)
            if (action.run && m_inner.nowMs() >= action.atMs)
                std::exchange(action.run, nullptr)();
    }
    platform::clock::LocalDateTime localNow() const override { return m_inner.localNow(); }
    bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, double deadlineMs,
        const std::function<bool()>& pred) override
    {
        return m_inner.waitUntil(cv, lock, deadlineMs, pred);
    }

private:
    struct Action {
        double atMs;
        std::function<void()> run;
    };
    platform::clock::FakeClock& m_inner;
    std::vector<Action> m_actions;
};

class StalledLine : public MenuDownloadTest {
protected:
    static constexpr double kStallMs = 7000;

    // Terminal 001 takes the three records of 菜品类别; its line stops taking bytes
    // for kStallMs as the poll of record 2 has been taken, so record 3 finds no room.
    void SetUp() override
    {
        MenuDownloadTest::SetUp();
        open({"001"}, &portClock);
        files.categories[3] = {"A", "B", "C"};
        const std::string pollAfter2 = "00 01 FE FF";
        far->onWrite = [this, pollAfter2, recordsSeen = 0](const std::string& w) mutable {
            if (static_cast<unsigned char>(w[1]) == tavrin::kAllTerminals)
                ++recordsSeen;
            else if (recordsSeen == 2 && hex(w) == pollAfter2 && !stallStart) {
                stallStart = clock.nowMs();
                port().setWriteRoom(0);
                portClock.at(clock.nowMs() + kStallMs, [this] { port().setWriteRoom(std::nullopt); });
            }
        };
    }
    ActionClock portClock{clock};
    std::optional<double> stallStart;
};

// The download's line stops taking bytes for 7 s, longer than the write limit, just
// before record 3: the record waits for the line instead of being given up, and goes
// out whole once the line takes bytes again, before the poll for it; every frame of
// the download is on the line once and in order, and the download ends with success.
TEST_F(StalledLine, ARecordWaitsForItsLineAndIsPolledForOnlyOnceOut)
{
    std::optional<double> record3At;
    std::optional<double> poll3At;
    auto noteTimes = far->onWrite;
    far->onWrite = [&, noteTimes](const std::string& w) {
        noteTimes(w);
        if (hex(w) == hex(BuildRecordFrame(3, 3, 3, "C")))
            record3At = clock.nowMs();
        else if (record3At && !poll3At && hex(w) == "00 01 FE FF")
            poll3At = clock.nowMs();
    };
    run({1}, {3});
    Events expected{"00 01 FE 23 DC FF"};
    for (int r = 1; r <= 3; ++r) {
        expected.push_back(hex(BuildRecordFrame(3, 3, r, files.categories[3][static_cast<std::size_t>(r - 1)])));
        expected.push_back("00 01 FE FF");
    }
    expected.push_back("00 01 FE 04 FB FF");
    EXPECT_EQ(writes(), expected);
    ASSERT_TRUE(stallStart && record3At && poll3At);
    EXPECT_GE(*record3At - *stallStart, kStallMs);
    EXPECT_GE(*poll3At, *record3At);
    EXPECT_EQ(page.last[1], "下载成功!");
    EXPECT_TRUE(only(events, "box").empty());
}

// The stop button pressed 2 s into the stall ends the wait: record 3 is never polled
// for, the terminal still in gets the end frame once the line takes bytes again, and
// every row shows the user's stop.
TEST_F(StalledLine, AStopDuringTheWaitEndsTheDownloadAsAStopDoes)
{
    std::optional<double> stoppedAt;
    auto stall = far->onWrite;
    far->onWrite = [&, stall](const std::string& w) {
        bool before = stallStart.has_value();
        stall(w);
        if (!before && stallStart)
            portClock.at(*stallStart + 2000, [&] {
                stoppedAt = clock.nowMs();
                m_table.SetDownloadRunning(0);
            });
    };
    run({1}, {3});
    ASSERT_TRUE(stoppedAt);
    const Events w = writes();
    ASSERT_EQ(w.size(), 6u) << "the notice, records 1 and 2 with their polls, the end frame";
    EXPECT_EQ(w[4], "00 01 FE FF");
    EXPECT_EQ(w[5], "00 01 FE 04 FB FF");
    EXPECT_EQ(countWrites(hex(BuildRecordFrame(3, 3, 3, "C"))), 0);
    EXPECT_EQ(page.last[1], "用户终止");
    EXPECT_TRUE(only(events, "box").empty());
}

// The download behind the polling thread's download mode, as the program installs it.
class DownloadModeTest : public polling_test::PollingFixture {
protected:
    void SetUp() override
    {
        PollingFixture::SetUp();
        m_port = addPort("Com1", {"001"});
        far = std::make_unique<FarSide>(*m_port, events);
        far->terminals[1];
        files.categories[3] = {"A"};
        m_table.SetWaitTimeSetting(80);
        m_table.SetWaitTime(80.0);
    }

    void startMode(tavrin::IMainThreadCalls& mainThread)
    {
        createThread(mainThread);
        tavrin::InstallMenuDownload(*thread, files, mainThread, page);
        m_table.SetModePort("COM1");
        m_table.SetTickedTerminals({1});
        std::vector<bool> categories(12, false);
        categories[3] = true;
        m_table.SetDownloadCategories(categories);
        m_table.SetDownloadRunning(1);
    }

    Events events;
    FakeHostFiles files;
    RecordingDownloadView page{events};
    std::unique_ptr<FarSide> far;

private:
    std::shared_ptr<platform::serial::FakePort> m_port;
};

TEST_F(DownloadModeTest, AnUnansweredHandshakeSendsNothingAndGoesBackToPolling)
{
    startMode(inlineMain);
    relay.downloadConfirmed = false;
    m_table.SetThreadMode(tavrin::ThreadModeValue::Download);
    thread->Steps().RunProtectedStep();
    EXPECT_EQ(relay.downloadRequests, 1);
    EXPECT_TRUE(only(events, "W ").empty());
    EXPECT_EQ(m_table.ThreadMode(), tavrin::ThreadModeValue::Polling);
    EXPECT_EQ(m_table.WaitTime(), 80.0);
    EXPECT_EQ(view.buttonResets.load(), 1);
}

TEST_F(DownloadModeTest, AConfirmedHandshakeRunsTheDownloadOnTheTickedTerminals)
{
    startMode(inlineMain);
    relay.downloadConfirmed = true;
    m_table.SetThreadMode(tavrin::ThreadModeValue::Download);
    thread->Steps().RunProtectedStep();
    Events w = only(events, "W ");
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.front(), "00 01 FE 23 DC FF");
    EXPECT_EQ(w.back(), "00 01 FE 04 FB FF");
    EXPECT_EQ(page.last[1], "下载成功!");
    EXPECT_EQ(m_table.WaitTime(), 80.0);
    EXPECT_EQ(m_table.ThreadMode(), tavrin::ThreadModeValue::Polling);
    // Ending by itself leaves the flag set, so the page keeps its colours.
    EXPECT_EQ(m_table.DownloadRunning(), 1);
}

TEST_F(DownloadModeTest, ADownloadStartedDuringAPauseWaitsForTheRelease)
{
    polling_test::TestMainLoop loop;
    startMode(loop);
    relay.downloadConfirmed = true;
    thread->Pause();
    thread->Start();
    ASSERT_TRUE(thread->WaitUntilPaused(5000));
    m_table.SetThreadMode(tavrin::ThreadModeValue::Download);
    loop.runFor(50);
    EXPECT_EQ(relay.downloadRequests, 0);
    thread->Resume();
    EXPECT_TRUE(loop.runUntil([&] { return view.buttonResets.load() == 1; }));
    EXPECT_EQ(relay.downloadRequests, 1);
    loop.close();
    EXPECT_TRUE(thread->Shutdown(5000));
}

// A box that stays open until the test closes it.
class OpenBoxPage final : public tavrin::IDownloadView {
public:
    void WriteDownloadState(int, const std::string&) override { }
    void RepaintDownloadGrid() override { }
    void ShowDownloadFailure() override
    {
        std::unique_lock lock(mutex);
        open = true;
        changed.notify_all();
        changed.wait(lock, [this] { return closed; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool closed = false;
};

// The failure box holds the thread while it is open, but the program's end closes
// the main thread's calls and the thread comes to its end with the box still up.
TEST_F(DownloadModeTest, TheFailureBoxNeverHoldsTheProgramsEnd)
{
    polling_test::TestMainLoop loop;
    OpenBoxPage box;
    far->terminals[1].ackNotice = false;
    createThread(loop);
    tavrin::InstallMenuDownload(*thread, files, loop, box);
    m_table.SetModePort("Com1");
    m_table.SetTickedTerminals({1});
    m_table.SetDownloadCategories(std::vector<bool>(12, true));
    m_table.SetDownloadRunning(1);
    relay.downloadConfirmed = true;
    m_table.SetThreadMode(tavrin::ThreadModeValue::Download);
    std::atomic<bool> mainDone{false};
    std::thread main([&] { loop.runUntil([&] { return mainDone.load(); }, 20000); });
    thread->Start();
    {
        std::unique_lock lock(box.mutex);
        EXPECT_TRUE(box.changed.wait_for(lock, std::chrono::seconds(10), [&] { return box.open; }));
    }
    loop.close();
    EXPECT_TRUE(thread->Shutdown(5000));
    {
        std::lock_guard lock(box.mutex);
        box.closed = true;
    }
    box.changed.notify_all();
    mainDone = true;
    main.join();
}
