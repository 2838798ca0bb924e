// Bytes that would break the framing on the line or the line structure of a
// request file: 0x00 and 0xFF from the host's files, CR and LF from a terminal.

#include <functional>

#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/relay/HostShortMessage.h"
#include "tests/terminal-manager/relay/RelayHarness.h"

using namespace relay_test;

namespace {

const std::string kLogin = "0000000001A001pass1234";

// The inner bytes of a frame (after its starting 0x00, before its ending 0xFF).
bool innerBytesAreClean(const std::string& frame)
{
    if (frame.size() < 2 || frame.front() != '\0' || frame.back() != '\xFF')
        return false;
    return frame.find_first_of(std::string("\0\xFF", 2), 1) == frame.size() - 1;
}

std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class HostileBytes : public RelayFixture { };

} // namespace

TEST_F(HostileBytes, FrameDelimitersFromTheHostsFilesGoOutAsBlanks)
{
    const std::string dirty = std::string("A\0B\xFF", 4) + "C"; // two bad bytes
    struct Case {
        const char* file;
        std::function<std::string()> run; // writes the file, returns the frame that goes out
        std::string expectedText; // within that frame
    };
    const Case cases[] = {
        {"R3.Txt",
            [&] {
                completeRequest(14, "0000001");
                answerWith({"HT   007", dirty, "second " + dirty});
                relayRequest();
                EXPECT_EQ(m_link.rows.size(), 2u);
                return m_link.rows.empty() ? std::string() : tavrin::BuildDataFrame(7, 14, 1, 1, m_link.rows[1].Text);
            },
            "second A B C"},
        {"R3.Txt",
            [&] {
                completeRequest(29, kLogin);
                answerWith({"DL   007", "1x" + dirty});
                relayRequest();
                return m_link.replies.empty() ? std::string() : m_link.replies.back();
            },
            "A B C"},
        {"DX.Txt",
            [&] {
                tavrin::TMComDcj port;
                port.PortName = "Com3";
                port.Terminals.resize(1);
                port.Terminals[0].No = "005";
                m_table.ReplacePorts({port});
                writeFile(txt("DX.Txt"), "001 005 " + dirty + "\r\n");
                EXPECT_EQ(tavrin::TakeHostShortMessage(m_table), 1);
                const std::vector<std::string> frames = ports()[0].Terminals[0].QueuedFrames;
                return frames.empty() ? std::string() : frames.back();
            },
            "001A B C"},
        {"酒店名称.Txt",
            [&] {
                writeFile(txt("酒店名称.Txt"), dirty + "\r\n");
                std::string name;
                platform::clock::LocalDateTime now;
                EXPECT_TRUE(m_relay.ReadHotelName(name, now));
                return tavrin::CompleteFrame(std::string("\x00\x07\xF8\x05\xFA\x01\x01", 7) + name);
            },
            "A B C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove(m_dir / "tavrin.txt");
        m_link.rows.clear();
        m_link.replies.clear();
        std::string frame = c.run();
        EXPECT_TRUE(innerBytesAreClean(frame)) << platform::text::gbkToUtf8(frame);
        EXPECT_NE(frame.find(c.expectedText), std::string::npos);
        // One log entry for the file, however many bad bytes and lines it held.
        EXPECT_EQ(countOf(logText(), gbk(c.file)), 1u) << platform::text::gbkToUtf8(logText());
    }
}

TEST_F(HostileBytes, AForgedFrameInAnAnswerLineReachesNoOtherTerminal)
{
    // A log-in result ("accepted", BOSS) for terminal 2, inside the answer to terminal 1.
    const std::string forged = bytes("00 02 FD 1D E2 07 01 01 01 42 4F 53 53 3B FF");
    completeRequest(14, "0000001", "Com3", "001");
    answerWith({"HT   001", "x" + forged});
    relayRequest();
    ASSERT_EQ(m_link.rows.size(), 1u);
    std::string wire = tavrin::BuildDataFrame(1, 14, 1, 1, m_link.rows[0].Text);
    EXPECT_TRUE(innerBytesAreClean(wire));
    // Terminal 2 takes every 0x00 for a frame start and reads to the next 0xFF.
    for (std::size_t start = wire.find('\0'); start != std::string::npos; start = wire.find('\0', start + 1)) {
        std::size_t end = wire.find('\xFF', start);
        if (end == std::string::npos)
            break;
        std::uint8_t type = 255;
        std::string payload;
        EXPECT_FALSE(tavrin::CheckFrame(2, wire.substr(start, end - start + 1), type, payload))
            << "terminal 2 accepted a frame from offset " << start;
    }
}

TEST_F(HostileBytes, LineBreaksInARequestAreWrittenAsBlanks)
{
    const std::string dishWithBreak = std::string("Dish\r\nname  ", 12);
    const std::string record = std::string("0000123"
                                           "00045"
                                           "0002")
        + dishWithBreak
        + "01"
          "1"
        + bytes("0D 0A 0A") // 12:09:09, time bytes that hold CR and LF values
        + "A001"
          "9";
    struct Case {
        const char* rule;
        std::uint8_t type;
        std::string payload;
        std::string file;
    };
    const Case cases[] = {
        {"fields of one line", 14, std::string("12\r\n345") + "00\n0034", "HT   007\r\n12  345 00 0034\r\n"},
        {"an order record keeps its time", 18, record,
            "DC   007\r\n0000123 00045 0002 Dish  name   01 1 12:09:09 A001 9\r\n"},
        {"a short message", 28, "015a\rb\nc", "DX   007\r\n015 a b c\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        fs::remove(m_dir / "tavrin.txt");
        completeRequest(c.type, c.payload);
        relayRequest();
        EXPECT_EQ(readFile(txt("T3.Txt")), c.file);
        EXPECT_EQ(countOf(logText(), "CR or LF"), 1u) << logText();
    }
}
