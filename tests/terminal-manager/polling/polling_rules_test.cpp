// The pure rules of the polling layer: reply rows, packets and screens, the power-on
// text, the link test's frame, classification and statistics, and the thread's queue.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/clock/Clock.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/polling/LinkTest.h"
#include "terminal-manager/polling/PowerOnReply.h"
#include "terminal-manager/polling/ReplyLayout.h"
#include "terminal-manager/polling/TestGrid.h"
#include "terminal-manager/polling/ThreadMessageQueue.h"
#include "tests/support/TempFolder.h"

using namespace tavrin;

namespace {

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}

} // namespace

TEST(ReplyLayout, AnswerLinesBecomeWholeRows)
{
    // Text and value that fit share one row, the value at the right edge.
    EXPECT_EQ(AnswerLineRows("ABCD", "123456"), "ABCD          123456");
    // 25 bytes wrap into two rows, the second filled with blanks.
    EXPECT_EQ(AnswerLineRows(std::string(25, 'x'), ""), std::string(25, 'x') + std::string(15, ' '));
    // 19 ASCII bytes and a double-byte character: the character moves whole.
    std::string han = platform::text::utf8ToGbk("汉");
    std::string rows = AnswerLineRows(std::string(19, 'a') + han + "b", "");
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows.substr(19, 1), " ");
    EXPECT_EQ(rows.substr(20, 2), han);
}

TEST(ReplyLayout, RowsNeverSplitADoubleByteCharacter)
{
    std::string han = platform::text::utf8ToGbk("菜");
    for (std::size_t lead = 0; lead < 20; ++lead) {
        std::string text = std::string(lead, 'a');
        for (int i = 0; i < 12; ++i)
            text += han;
        std::string rows = AnswerLineRows(text, "");
        ASSERT_EQ(rows.size() % 20, 0u);
        for (std::size_t row = 0; row < rows.size(); row += 20) {
            std::string_view r(rows.data() + row, 20);
            EXPECT_EQ(platform::text::characterBoundary(r, 20), 20u) << "lead " << lead << " row " << row / 20;
        }
    }
}

TEST(ReplyLayout, RowsAreCutIntoPacketsOf50)
{
    std::vector<TTwoFlds> three = {{"A", ""}, {"B", ""}, {"C", ""}};
    auto packets = LayoutPackets(three);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].size(), 50u);
    EXPECT_EQ(packets[1].size(), 10u);
    EXPECT_TRUE(LayoutPackets({}).empty());
}

TEST(ReplyLayout, ReplyOfMoreThan254PacketsIsCutAndLogged)
{
    testsupport::TempFolder dir;
    setProgramPath(dir / "tavrin");
    std::vector<TTwoFlds> lines(700, TTwoFlds{"ROW", ""}); // 14000 bytes = 280 packets
    auto packets = LayoutPackets(lines);
    EXPECT_EQ(packets.size(), kMaxReplyPackets);
    std::ifstream in(logFilePath());
    std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(log.find("280"), std::string::npos);
    setProgramPath("");
}

TEST(ReplyLayout, ScreenPagingIndexes)
{
    struct Case {
        int index, count, previous, next;
    };
    // index: the next packet to send, just behind the screen on view.
    for (const Case& c : std::vector<Case>{{4, 10, 0, 4}, {8, 10, 0, 8},
             {10, 10, 4, 8}, // "next" on the short last screen sends it again
             {0, 10, 0, 0}, {8, 8, 0, 8}, // full last screen: index = count, nothing sent
             {2, 10, 0, 0}}) {
        EXPECT_EQ(PreviousScreenIndex(c.index), c.previous) << c.index;
        EXPECT_EQ(NextScreenIndex(c.index, c.count), c.next) << c.index;
    }
}

TEST(PowerOnReply, DateTimeAndCentredName)
{
    platform::clock::LocalDateTime t;
    t.year = 2027;
    t.month = 3;
    t.day = 7;
    t.hour = 8;
    t.minute = 5;
    t.second = 9;
    t.dayOfWeek = 0; // Sunday
    EXPECT_EQ(PowerOnText("HOTEL1", t), "2710307080509       HOTEL1       ");
    EXPECT_EQ(PowerOnText("HOTEL12", t), "2710307080509      HOTEL12       ");
    std::string longName(25, 'N');
    EXPECT_EQ(PowerOnText(longName, t), "2710307080509" + longName);
    t.dayOfWeek = 6;
    EXPECT_EQ(PowerOnText("", t).substr(2, 1), "7");
    EXPECT_EQ(PowerOnText("", t).size(), 33u);
}

TEST(LinkTestFrame, LayoutCheckByteAndSequenceWrap)
{
    std::string frame = BuildTestFrame(3, 1);
    ASSERT_EQ(frame.size(), 61u);
    EXPECT_EQ(frame.substr(0, 7), bytes({0x00, 0x03, 0xFC, 0x55, 0xAA, 0x35, 0x01}));
    EXPECT_EQ(static_cast<unsigned char>(frame[59]), 100); // ((1 + 98) mod 128) + 1
    EXPECT_EQ(static_cast<unsigned char>(frame[60]), 0xFF);
    EXPECT_EQ(NextTestSeq(0), 1);
    EXPECT_EQ(NextTestSeq(253), 254);
    EXPECT_EQ(NextTestSeq(254), 1);
}

TEST(LinkTestFrame, EvaluateTestAnswerCodes)
{
    const int seq = 7;
    std::string echo = BuildTestFrame(3, seq);
    std::string wrongCounting = echo;
    wrongCounting[9] = 0x04; // 01 02 04 ...
    std::string otherSeqCheck = BuildTestFrame(3, seq + 1); // check byte of another sequence number
    struct Case {
        const char* name;
        std::string answer;
        int code;
    };
    for (const Case& c : std::vector<Case>{
             {"correct echo", echo, TestEchoCorrect},
             {"nak instead of echo", bytes({0x00, 0x03, 0xFC, 0x02, 0xFD, 0xFF}), TestShortValidFrame},
             {"idle answer", bytes({0x00, 0x03, 0xFC, 0xFF}), TestShortValidFrame},
             {"counting bytes wrong", wrongCounting, TestLongAnswerWrong},
             {"check of another sequence", otherSeqCheck, TestLongAnswerWrong},
             {"echo of another terminal", BuildTestFrame(4, seq), TestLongAnswerWrong},
             {"five random bytes", bytes({0x12, 0x34, 0x56, 0x78, 0x9A}), TestShortAnswerInvalid},
             {"short frame of another terminal", bytes({0x00, 0x04, 0xFB, 0xFF}), TestShortAnswerInvalid},
             {"nothing", "", TestNoAnswer},
         })
        EXPECT_EQ(EvaluateTestAnswer(3, c.answer, seq), c.code) << c.name;
}

namespace {

class TableGrid final : public ITestGrid {
public:
    explicit TableGrid(std::vector<std::string> terminals)
    {
        m_cells.push_back(std::vector<std::string>(8, "机号"));
        m_cells.push_back(std::vector<std::string>(8, "总数"));
        for (const std::string& t : terminals) {
            std::vector<std::string> row(8, "0");
            row[0] = t;
            m_cells.push_back(row);
        }
    }
    int rowCount() const override { return static_cast<int>(m_cells.size()); }
    std::optional<std::string> cell(int row, int column) const override
    {
        return m_cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column));
    }
    void setCell(int row, int column, const std::string& text) override
    {
        m_cells.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(column)) = text;
    }
    std::vector<std::string> row(int r) const { return m_cells.at(static_cast<std::size_t>(r)); }

private:
    std::vector<std::vector<std::string>> m_cells;
};

} // namespace

TEST(LinkTestStats, CountsAndPercentages)
{
    TableGrid grid({"001", " 2 ", "abc"});
    for (int code : {5, 17, 6, 5})
        UpdateTestStats(1, code, grid);
    EXPECT_EQ(grid.row(2), (std::vector<std::string>{"001", "4", "1", "25%", "4", "0", "1", "25%"}));

    for (int code : {6, 5, 5})
        UpdateTestStats(2, code, grid);
    EXPECT_EQ(grid.row(3)[3], "33.33%");
    EXPECT_EQ(grid.row(3)[7], "0%");

    for (int code : {9, 10})
        UpdateTestStats(2, code, grid);
    EXPECT_EQ(grid.row(3)[5], "2");
    EXPECT_EQ(grid.row(3)[2], "2");

    // A terminal without a row is not counted; a row that is no number is skipped.
    UpdateTestStats(9, 17, grid);
    EXPECT_EQ(FindGridRow(grid, 9), 0);
    EXPECT_EQ(grid.row(4), (std::vector<std::string>{"abc", "0", "0", "0", "0", "0", "0", "0"}));
}

TEST(LinkTestStats, PercentTextTruncatesWithoutTrailingZeros)
{
    std::map<std::pair<int, int>, std::string> cases = {
        {{1, 4}, "25%"}, {{1, 3}, "33.33%"}, {{1, 8}, "12.5%"}, {{0, 3}, "0%"}, {{2, 3}, "66.66%"}, {{3, 3}, "100%"}};
    for (const auto& [fraction, text] : cases)
        EXPECT_EQ(PercentText(fraction.first, fraction.second), text);
}

TEST(ThreadMessageQueue, TakesFirstInRangeDrainsAndQuits)
{
    platform::clock::FakeClock clock;
    ThreadMessageQueue queue(clock);
    queue.post({0x501, 0, 0});
    queue.post({0x500, 0, 3});
    queue.post({0x500, 0, 4});
    TakeResult first = queue.takeFirstInRange(0x500, 0x500, clock.nowMs() + 100);
    EXPECT_EQ(first.status, TakeStatus::Taken);
    EXPECT_EQ(first.message.lParam, 3);
    EXPECT_EQ(queue.size(), 2u); // the 0x501 stays for its own wait

    EXPECT_EQ(queue.drain(), 2u);
    double before = clock.nowMs();
    EXPECT_EQ(queue.takeFirstInRange(0x500, 0x501, before + 20000).status, TakeStatus::TimedOut);
    EXPECT_EQ(clock.nowMs(), before + 20000); // waited on the clock, to the deadline

    queue.quit();
    queue.post({0x500, 0, 1});
    queue.drain();
    EXPECT_EQ(queue.takeFirstInRange(0x500, 0x500, clock.nowMs() + 20000).status, TakeStatus::Quit);
}
