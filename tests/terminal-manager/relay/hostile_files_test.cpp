// Host files as a careless or hostile host may leave them in TXT: something other
// than a regular file in a file's place, and files far larger than anything in them
// can count. Neither may block tavrin or take its memory, and what the terminals get
// from a large file is what they got from it read whole.

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/polling/DownloadRules.h"
#include "terminal-manager/polling/PowerOnReply.h"
#include "terminal-manager/polling/ReplyLayout.h"
#include "terminal-manager/relay/AnswerFile.h"
#include "terminal-manager/relay/HostLists.h"
#include "terminal-manager/relay/HostShortMessage.h"
#include "terminal-manager/relay/ListFileReader.h"
#include "tests/terminal-manager/relay/RelayHarness.h"

using namespace relay_test;

namespace {

using tavrin::kMaxReplyPackets;
using tavrin::kPacketTextBytes;

class HostileFiles : public RelayFixture { };

// The reply as the terminal gets it, by its definition: the display rows of every
// answer line one after the other, cut into packets of 50 bytes, at most 254.
std::vector<std::string> replyOf(const std::vector<std::string>& answer)
{
    std::string rows;
    for (std::size_t i = 1; i < answer.size() && rows.size() < kMaxReplyPackets * kPacketTextBytes; ++i)
        rows += tavrin::AnswerLineRows(answer[i], "");
    std::vector<std::string> packets;
    for (std::size_t at = 0; at < rows.size() && packets.size() < kMaxReplyPackets; at += kPacketTextBytes)
        packets.push_back(rows.substr(at, kPacketTextBytes));
    return packets;
}

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Lines of the given texts, each ended by CR LF.
std::string linesOf(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

} // namespace

TEST_F(HostileFiles, SomethingElseThanARegularFileIsRefusedAtOnceLikeAnUnreadableFile)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> place;
    } cases[] = {
        // Opening a FIFO for reading waits for a writer: the host never comes.
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
        {"a device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(txt("点菜机.Txt"));
        c.place(txt("点菜机.Txt"));
        std::vector<std::string> lines{"kept before"};
        EXPECT_FALSE(tavrin::LoadTxtList("点菜机", lines));
        EXPECT_TRUE(lines.empty());
        // The start-up's list loading: the port table stays as it was.
        writeFile(txt("基站.Txt"), "1 Com1\r\n");
        m_relay.LoadStationsAndTerminals(m_table);
        EXPECT_TRUE(ports().empty());
    }
}

TEST_F(HostileFiles, AnyLargerFileGivesTheTerminalsWhatItGaveReadWhole)
{
    const std::string dish = gbk("菜");
    const std::string request = "CT   007";
    struct Case {
        const char* what;
        std::string file; // UTF-8 name without .Txt
        std::string bytes;
        // What the terminals get, from the relay now and from the file's lines read whole.
        std::function<std::vector<std::string>()> now;
        std::function<std::vector<std::string>(const std::vector<std::string>&)> whole;
        const char* logged = nullptr; // what the log then tells of the cut
    };
    auto answerNow = [this, request] {
        std::vector<std::string> lines;
        m_queue.post({tavrin::WM_HOSTCMD, 0, 3});
        if (!m_relay.WaitAnswer(request, lines))
            return std::vector<std::string>{"(no answer)"};
        return tavrin::LayoutPackets(tavrin::TTransTxt::ReplyRows(lines).rows);
    };
    auto categoryNow = [this] {
        std::vector<std::string> records;
        const int count = std::min(m_relay.CountCategoryRecords(2), tavrin::kMaxCategoryRecords);
        for (int i = 1; i <= count; ++i) {
            std::string line;
            m_relay.GetListLine(i, line);
            records.push_back(tavrin::RecordText(line, 107));
        }
        return records;
    };
    auto categoryWhole = [](const std::vector<std::string>& lines) {
        std::vector<std::string> records;
        for (std::size_t i = 0; i < lines.size() && i < tavrin::kMaxCategoryRecords; ++i)
            records.push_back(tavrin::RecordText(lines[i], 107));
        return records;
    };
    const platform::clock::LocalDateTime noon{2026, 12, 16, 12, 0, 0, 0, 3};
    auto powerOn = [noon](const std::string& name) {
        return tavrin::CompleteFrame(std::string("\x00\x07\xF8\x05\xFA", 5) + tavrin::PowerOnText(name, noon));
    };
    const std::string shortHead = "001 007 ";
    Case cases[] = {
        {"an answer of 60,000 lines", "R3", linesOf({request}) + repeated(gbk("第一行") + "\r\n", 60000), answerNow,
            replyOf},
        {"an answer of one line of 50,000 bytes, its characters across every row end", "R3",
            linesOf({request, "x" + repeated(dish, 25000)}), answerNow, replyOf},
        {"an answer of empty lines", "R3", linesOf({request}) + repeated("\r\n", 5000) + "END\r\n", answerNow, replyOf},
        {"an answer of lines of 19 and 21 bytes", "R3",
            linesOf({request}) + repeated("a" + repeated(dish, 9) + "\r\nab" + repeated(dish, 9) + "a\r\n", 2000),
            answerNow, replyOf},
        {"dishes longer than their record, a character across its end or not", "菜品表",
            repeated(
                repeated("d", 105) + repeated(dish, 100) + "\r\n" + repeated("d", 106) + repeated(dish, 100) + "\r\n",
                150),
            categoryNow, categoryWhole},
        {"more dishes than a download can count", "菜品表", repeated("dish\r\n", 60000), categoryNow, categoryWhole,
            "菜品表.Txt: 50799 lines read as far as they can count"},
        {"a short message far longer than a frame", "DX", linesOf({shortHead + "a" + repeated(dish, 20000), "second"}),
            [this] {
                tavrin::TMComDcj port;
                port.Terminals.resize(1);
                port.Terminals[0].No = "007";
                m_table.ReplacePorts({port});
                tavrin::TakeHostShortMessage(m_table);
                return ports()[0].Terminals[0].QueuedFrames;
            },
            [](const std::vector<std::string>& lines) {
                return std::vector<std::string>{
                    *tavrin::buildShortMessageFrame(tavrin::parseHostMessageLine(lines.front()))};
            }},
        {"a restaurant name far longer than a frame", "酒店名称", linesOf({"n" + repeated(dish, 20000), "second"}),
            [this, powerOn] {
                std::string name;
                platform::clock::LocalDateTime now;
                m_relay.ReadHotelName(name, now);
                return std::vector<std::string>{powerOn(name)};
            },
            [powerOn](const std::vector<std::string>& lines) { return std::vector<std::string>{powerOn(lines[0])}; }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(txt(c.file + ".Txt"), c.bytes);
        std::vector<std::string> expected = c.whole(tavrin::SplitTxtLines(c.bytes));
        std::vector<std::string> got = c.now();
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        // Log entries of one second replace each other: the case's own is looked at now.
        if (c.logged) {
            EXPECT_NE(logText().find(gbk(c.logged)), std::string::npos) << logText();
        }
    }
}

TEST_F(HostileFiles, ListsStopAtTheStationsAndTerminalsThatCanBePolled)
{
    // 20 MB of stations, Com1 to Com9 again and again; 1,000 terminals of station 1.
    std::string stations;
    stations.reserve(22'000'000);
    for (int i = 0; i < 2'000'000; ++i) {
        const char digit = static_cast<char>('1' + i % 9);
        stations += std::string(1, digit) + "  Com" + digit + "\r\n";
    }
    writeFile(txt("基站.Txt"), stations);
    std::string terminals = "\r\n";
    for (int i = 0; i < 1000; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", i % 254 + 1);
        terminals += std::string(number) + " 1\r\n";
    }
    terminals += "005 2\r\n";
    writeFile(txt("点菜机.Txt"), "001 1\r\n");
    m_relay.LoadStationsAndTerminals(m_table);
    EXPECT_EQ(ports().size(), tavrin::kMaxStations);
    // Log entries of one second replace each other: this one is looked at now.
    EXPECT_NE(logText().find("station list lines from 10 on not taken: at most 9 stations"), std::string::npos)
        << logText();
    writeFile(txt("点菜机.Txt"), terminals);
    m_relay.LoadStationsAndTerminals(m_table);
    const std::vector<tavrin::TerminalTable::PortRecordCopy> loaded = ports();
    ASSERT_EQ(loaded.size(), tavrin::kMaxStations);
    for (std::size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded[i].PortName, "Com" + std::to_string(i + 1));
    ASSERT_EQ(loaded[0].Terminals.size(), 254u);
    EXPECT_EQ(loaded[0].Terminals.front().No, "001");
    EXPECT_EQ(loaded[0].Terminals.back().No, "254");
    ASSERT_EQ(loaded[1].Terminals.size(), 1u);
    EXPECT_EQ(loaded[1].Terminals[0].No, "005");
    EXPECT_NE(logText().find("terminals after a port's 254th not taken"), std::string::npos) << logText();
}

TEST(ListFileReader, LinesEndAsWhenTheFileIsReadWholeAndTheLimitsKeepTheirCounts)
{
    testsupport::TempFolder dir;
    const std::string path = dir / "list.Txt";
    // A CR LF split by the reader's 64 KiB buffer ends one line, not two.
    const std::string acrossTheBuffer = std::string(65535, 'a') + "\r\nb\rc\n\r\nd";
    writeFile(path, acrossTheBuffer);
    auto whole = tavrin::ReadListFile(path, {1000, std::size_t(-1), std::size_t(-1)});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->lines, tavrin::SplitTxtLines(acrossTheBuffer));
    EXPECT_FALSE(whole->cut);

    writeFile(path, "one\r\ntwo\r\nthree\r\n");
    struct Case {
        const char* rule;
        tavrin::ListLimit limit;
        std::vector<std::string> lines;
        bool cut;
    } cases[] = {
        {"the line limit ends the reading", {2, 100, 100}, {"one", "two"}, true},
        {"a limit the file meets exactly cuts nothing", {3, 5, 11}, {"one", "two", "three"}, false},
        {"a longer line keeps its first bytes", {3, 2, 100}, {"on", "tw", "th"}, true},
        {"the byte limit keeps the line it falls in as far as it got", {3, 100, 7}, {"one", "two", "t"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        auto read = tavrin::ReadListFile(path, c.limit);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->lines, c.lines);
        EXPECT_EQ(read->cut, c.cut);
    }
    EXPECT_FALSE(tavrin::ReadListFile(dir / "missing.Txt", {}));
}
