#include "platform/text/Gbk.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/ConversionError.h"
#include "terminal-manager/link/FrameAssembler.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/TraceMemoLines.h"
#include "terminal-manager/link/TraceSink.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// "00 03 FC FF" -> bytes.
std::string bytes(std::string_view hex)
{
    std::string out;
    for (size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

std::string hexOf(std::string_view data)
{
    std::string line = TraceHexLine(data, "");
    return line.substr(0, line.size() - 1);
}

class RecordingSink : public TraceSink {
public:
    void traceLine(std::string line) override { lines.push_back(std::move(line)); }
    bool accepting() const override { return accepts; }
    std::vector<std::string> lines;
    bool accepts = true;
};

} // namespace

TEST(FrameBuilders, FixedLayouts)
{
    struct Case {
        const char* rule;
        std::string frame;
        const char* expected;
    } cases[] = {
        {"poll", BuildShortFrame(3, 0), "0003FCFF"},
        {"acknowledgement", BuildShortFrame(3, 1), "0003FC01FEFF"},
        {"NAK", BuildShortFrame(3, 2), "0003FC02FDFF"},
        {"message-waiting poll", BuildShortFrame(3, 3), "0003FC03FCFF"},
        {"N inserted, check (1+1+0x41) mod 128 + 1", CompleteFrame(bytes("00 03 FC 1C E3 01 01 41")),
            "0003FC1CE303010141"
            "44FF"},
        {"five bytes or fewer unchanged", CompleteFrame(bytes("00 03 FC 1C E3")), "0003FC1CE3"},
        {"data sum 127 gives check 128", CompleteFrame(bytes("00 03 FC 1C E3 7F")), "0003FC1CE3017F80FF"},
        {"data sum 128 gives check 1", CompleteFrame(bytes("00 03 FC 1C E3 7F 01")), "0003FC1CE3027F0101FF"},
        {"result frame: text filled to 10 bytes", BuildResultFrame(7, 29, 1, "OK"),
            "0007F81DE20D010101"
            "4F4B2020202020202020"
            "1EFF"},
        {"result frame: longer text kept", BuildResultFrame(7, 30, 2, "ABCDEFGHIJKL"),
            "0007F81EE10F010102"
            "4142434445464748494A4B4C"
            "53FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexOf(c.frame), c.expected) << c.rule;
}

TEST(FrameBuilders, DataFrameWithGbkText)
{
    std::string text = platform::text::utf8ToGbk("宫保鸡丁 1份"); // 8 GBK bytes + 4 ASCII
    ASSERT_EQ(text.size(), 12u);
    std::string frame = BuildDataFrame(3, 18, 2, 1, text);
    ASSERT_EQ(frame.size(), 8u + 14u);
    EXPECT_EQ(hexOf(frame.substr(0, 8)), "0003FC12ED0E0201");
    EXPECT_EQ(frame.substr(8, 12), text);
    EXPECT_EQ(static_cast<unsigned char>(frame[20]), CheckByte(frame.substr(6, 14)));
    EXPECT_EQ(frame.back(), '\xFF');
    // The receiver's own check accepts it and gives back packet bytes and text.
    std::uint8_t K = 255;
    std::string payload;
    EXPECT_TRUE(CheckFrame(3, frame, K, payload));
    EXPECT_EQ(K, 18);
    EXPECT_EQ(payload, std::string("\x02\x01", 2) + text);
}

TEST(FrameBuilders, OverlongDataIsCutAtACharacterAndLogged)
{
    testsupport::TempFolder folder;
    setProgramPath(folder / "tavrin");
    std::string head = bytes("00 03 FC 1C E3 01 01");
    // 191 + 2 packet bytes = 193 fit; a double-byte character across byte 193/194 goes.
    std::string fits = head + std::string(191, 'a');
    EXPECT_EQ(CompleteFrame(fits).size(), 201u);
    EXPECT_EQ(testsupport::readFile(logFilePath()), "");

    std::string gbkChar = platform::text::utf8ToGbk("菜");
    std::string tooLong = head + std::string(190, 'a') + gbkChar + std::string(60, 'b');
    std::string frame = CompleteFrame(tooLong);
    EXPECT_EQ(static_cast<unsigned char>(frame[5]), 192); // the character did not fit whole
    EXPECT_EQ(frame.size(), 200u);
    EXPECT_EQ(frame.substr(6, 192), tooLong.substr(5, 192));
    std::uint8_t K = 255;
    std::string payload;
    EXPECT_TRUE(CheckFrame(3, frame, K, payload));
    EXPECT_NE(testsupport::readFile(logFilePath()).find("cut to 192"), std::string::npos);
    setProgramPath("");
}

TEST(ParseFrame, AcceptsAndRejects)
{
    struct Case {
        const char* rule;
        const char* frame;
        bool accepted;
        int K;
        const char* payload; // hex; "-" for unchanged
    } cases[] = {
        {"idle answer", "00 03 FC FF", true, 255, "-"},
        {"bare NAK", "00 03 FC 02 FD FF", true, 2, "FF"},
        {"data frame", "00 03 FC 1C E3 03 01 01 41 44 FF", true, 28, "010141"},
        {"other terminal", "00 04 FB FF", false, 255, "-"},
        {"wrong complement of T", "00 03 FD FF", false, 255, "-"},
        {"no start byte", "01 03 FC FF", false, 255, "-"},
        {"type byte 0", "00 03 FC 00 FF FF", false, 255, "-"},
        {"type byte 201", "00 03 FC C9 36 FF", false, 255, "-"},
        {"type byte 200 is a type", "00 03 FC C8 37 FF", true, 200, "FF"},
        {"wrong complement of K", "00 03 FC 1C E4 FF", false, 28, "-"},
        {"wrong check byte", "00 03 FC 1C E3 03 01 01 41 45 FF", false, 28, "-"},
        {"N longer than the data", "00 03 FC 1C E3 04 01 01 41 44 FF", false, 28, "-"},
        {"N shorter than the data", "00 03 FC 1C E3 02 01 01 41 44 FF", false, 28, "-"},
        {"no end byte", "00 03 FC 1C E3 03 01 01 41 44", false, 28, "-"},
        {"N = 1 has no packet number", "00 03 FC 1C E3 01 41 42 FF", false, 28, "-"},
        {"cut short after the type", "00 03 FC 1C", false, 28, "-"},
    };
    for (const Case& c : cases) {
        std::uint8_t K = 255;
        std::string payload = "unchanged";
        EXPECT_EQ(ParseFrame(3, bytes(c.frame), "Rx", K, payload), c.accepted) << c.rule;
        EXPECT_EQ(K, c.K) << c.rule;
        if (std::string(c.payload) == "-")
            EXPECT_EQ(payload, "unchanged") << c.rule;
        else
            EXPECT_EQ(hexOf(payload), c.payload) << c.rule;
    }
}

TEST(ParseFrame, EmptyFrameAndTrace)
{
    std::uint8_t K = 0;
    std::string payload;
    EXPECT_TRUE(ParseFrame(3, "", "", K, payload));
    K = 255;
    EXPECT_FALSE(ParseFrame(3, "", "", K, payload));
    EXPECT_EQ(K, 255);

    RecordingSink sink;
    TraceMemo = &sink;
    K = 255;
    ParseFrame(3, bytes("00 03 FC FF"), "RxCom1", K, payload);
    TraceMemo = nullptr;
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines.back(), "0003FCFF RxCom1");
}

TEST(WrapDbcs, NeverSplitsACharacterAtARowEnd)
{
    const std::string c = platform::text::utf8ToGbk("菜");
    const std::string blank = " ";
    struct Case {
        const char* rule;
        std::string in;
        std::string out;
    } cases[] = {
        {"19 ASCII + character: blank at 20", std::string(19, 'a') + c, std::string(19, 'a') + blank + c},
        {"20 ASCII + character: nothing", std::string(20, 'a') + c, std::string(20, 'a') + c},
        {"18 ASCII + character ends row exactly", std::string(18, 'a') + c + "b", std::string(18, 'a') + c + "b"},
        {"second row edge", std::string(39, 'a') + c, std::string(39, 'a') + blank + c},
        {"characters only: ten fill a row", c + c + c + c + c + c + c + c + c + c + c,
            c + c + c + c + c + c + c + c + c + c + c},
        {"odd start shifts every row", "a" + c + c + c + c + c + c + c + c + c + c + c,
            "a" + c + c + c + c + c + c + c + c + c + blank + c + c},
        {"a text ending on a lead byte at 20 is left", std::string(19, 'a') + c.substr(0, 1),
            std::string(19, 'a') + c.substr(0, 1)},
        {"short text unchanged", "abc", "abc"},
        {"empty", "", ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(WrapDbcs(k.in), k.out) << k.rule;
    // Whatever the text, a row never ends on the first half of a character.
    std::string mixed;
    for (int i = 0; i < 30; ++i)
        mixed += (i % 3 == 0) ? std::string("x") : c;
    std::string wrapped = WrapDbcs(mixed);
    for (size_t row = 0; row + 20 <= wrapped.size(); row += 20) {
        bool lead = false;
        for (size_t i = row; i < row + 20; ++i)
            lead = lead ? false : static_cast<unsigned char>(wrapped[i]) > 0x80;
        EXPECT_FALSE(lead) << "row at " << row;
    }
}

TEST(TraceHex, LineAndMemoRules)
{
    EXPECT_EQ(TraceHexLine(BuildShortFrame(3, 0), "TxCom1"), "0003FCFF TxCom1");
    EXPECT_EQ(TraceHexLine(bytes("0A FF 5c"), ""), "0AFF5C ");

    TraceMemoLines memo;
    for (int i = 0; i < 700; ++i)
        memo.append("x");
    memo.append("at 701");
    EXPECT_EQ(memo.lines().size(), 701u); // 700 lines: simply added
    memo.append("after");
    ASSERT_EQ(memo.lines().size(), 1u); // more than 700: emptied first
    EXPECT_EQ(memo.lines()[0], "after");
    memo.setVisible(false);
    EXPECT_FALSE(memo.append("hidden"));
    EXPECT_EQ(memo.lines().size(), 1u);

    // A sink whose memo is hidden is not handed the line at all.
    RecordingSink sink;
    TraceHex(BuildShortFrame(3, 0), &sink, "TxCom1");
    sink.accepts = false;
    TraceHex(BuildShortFrame(4, 0), &sink, "TxCom1");
    EXPECT_EQ(sink.lines, std::vector<std::string>{"0003FCFF TxCom1"});
}

TEST(PasswordTrace, PasswordBytesOfReceivedLogInsAreMasked)
{
    // Which way the frame went: read from a line (traced as it is checked) or sent
    // (traced as it leaves for its line).
    enum class Way { Received, Sent };
    struct Case {
        const char* rule;
        std::string line;
        std::string shown;
        Way way = Way::Received;
    };
    // Log-in packet 1 of 1: 10 bytes terminal data, "A001", password "pw12", check, FF.
    const std::string loginHead = "0007F81DE2"
                                  "10"
                                  "0101"
                                  "30303030303030303031"
                                  "41303031";
    // Lines that pass unchanged: a request of another type, and a log-in's result frame sent.
    const std::string otherType = "0007F80EF1"
                                  "04"
                                  "0101"
                                  "4142"
                                  "05"
                                  "FF"
                                  " RxCom3";
    const std::string resultSent = "0007F81DE2"
                                   "0D"
                                   "010101"
                                   "5A48414E47"
                                   "20"
                                   "33"
                                   "FF"
                                   " TxCom3";
    const Case cases[] = {
        {"log-in: fields after the waiter code",
            loginHead
                + "70773132"
                  "2A"
                  "FF"
                  " RxCom3",
            loginHead
                + "**********"
                  "FF"
                  " RxCom3"},
        {"password change: all its text",
            "0007F81EE1"
            "06"
            "0101"
            "61626364"
            "0B"
            "FF"
            " RxCom3",
            "0007F81EE1"
            "06"
            "0101"
            "**********"
            "FF"
            " RxCom3"},
        {"a later log-in packet: all its text",
            "0007F81DE2"
            "04"
            "0202"
            "7077"
            "68"
            "FF"
            " RxCom1",
            "0007F81DE2"
            "04"
            "0202"
            "******"
            "FF"
            " RxCom1"},
        {"a bare log-in command has nothing to hide", "0007F81DE2FF RxCom3", "0007F81DE2FF RxCom3"},
        {"another type passes", otherType, otherType},
        {"frames sent to the terminal pass", resultSent, resultSent, Way::Sent},
        {"a poll passes", "0007F8FF RxCom3", "0007F8FF RxCom3"},
        {"a log-in answering a single-port exchange, traced without a port",
            loginHead
                + "70773132"
                  "2A"
                  "FF"
                  " ",
            loginHead
                + "**********"
                  "FF"
                  " "},
    };
    RecordingSink memo;
    TraceMemo = &memo;
    for (const Case& c : cases) {
        const std::size_t blank = c.line.find(' ');
        const std::string frame = bytes(c.line.substr(0, blank));
        const std::string tag = c.line.substr(blank + 1);
        memo.lines.clear();
        std::uint8_t K = 255;
        std::string payload;
        if (c.way == Way::Received)
            ParseFrame(7, frame, tag, K, payload);
        else
            TraceHex(frame, TraceMemo.load(), tag);
        EXPECT_EQ(memo.lines, std::vector<std::string>{c.shown}) << c.rule;
    }
    TraceMemo = nullptr;
}

TEST(FrameAssembler, BytesSplitAcrossReads)
{
    FrameAssembler assembler;
    EXPECT_TRUE(assembler.feed(bytes("12 34 00 03")).empty()); // bytes before a start are dropped
    EXPECT_TRUE(assembler.feed(bytes("FC 1C E3 03 01")).empty());
    auto frames = assembler.feed(bytes("01 41 44 FF 55 00 03 FC FF"));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(hexOf(frames[0]),
        "0003FC1CE303010141"
        "44FF");
    EXPECT_EQ(hexOf(frames[1]), "0003FCFF");

    // A 0x00 in the middle starts the frame anew; the bytes before it are lost.
    frames = assembler.feed(bytes("00 03 FC 1C 00 04 FB FF"));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(hexOf(frames[0]), "0004FBFF");

    // 201 bytes are the most; the next byte ends the attempt unappended.
    std::string collected;
    EXPECT_EQ(AssembleByte(collected, 0x00), AssemblyStep::Collecting);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(AssembleByte(collected, 0x41), AssemblyStep::Collecting);
    EXPECT_EQ(collected.size(), 201u);
    EXPECT_EQ(AssembleByte(collected, 0xFF), AssemblyStep::Overflow);
    EXPECT_EQ(collected.size(), 201u);

    frames = assembler.feed(std::string(1, '\0') + std::string(201, 'A') + bytes("FF 00 05 FA FF"));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(hexOf(frames[0]), "0005FAFF");
    EXPECT_EQ(assembler.overflows(), 1);
}

TEST(TerminalNumber, OnlyOneToTwoHundredFiftyFour)
{
    struct Case {
        const char* text;
        int number; // 0: refused
    } cases[] = {{"001", 1}, {"254", 254}, {" 12", 12}, {"099", 99}, {"000", 0}, {"255", 0}, {"300", 0}, {"abc", 0},
        {"", 0}, {"1a", 0}, {"-01", 0}, {"0001", 0}};
    for (const Case& c : cases) {
        std::optional<std::uint8_t> got = TryTerminalNumber(c.text);
        if (c.number == 0) {
            EXPECT_FALSE(got) << c.text;
            EXPECT_THROW(TerminalNumber(c.text), ConversionError) << c.text;
        } else {
            EXPECT_EQ(got, std::optional<std::uint8_t>(c.number)) << c.text;
            EXPECT_EQ(TerminalNumber(c.text), c.number) << c.text;
        }
    }
}

TEST(TerminalNumber, ListLoadersSkipUnusableNumbersWithALogEntry)
{
    testsupport::TempFolder folder;
    setProgramPath(folder / "tavrin");
    EXPECT_TRUE(AcceptTerminalNo("007"));
    EXPECT_EQ(testsupport::readFile(logFilePath()), "");
    EXPECT_FALSE(AcceptTerminalNo("255"));
    EXPECT_NE(testsupport::readFile(logFilePath()).find("'255' is not a terminal number"), std::string::npos);
    setProgramPath("");
}
