// The worked examples of the base-station protocol's page are tavrin's own frames: every
// frame of the page's `frames` blocks passes the frame check and is what the codec builds
// from its parts, and tavrin's frames among them are what the link, the reply layout, the
// power-on reply, the relay, the link test and the download build from the inputs the
// page names.

#include "platform/text/Gbk.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/polling/DownloadRules.h"
#include "terminal-manager/polling/LinkTest.h"
#include "terminal-manager/polling/PowerOnReply.h"
#include "terminal-manager/polling/ReplyLayout.h"
#include "terminal-manager/relay/HostShortMessage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

using namespace tavrin;

struct DocFrame {
    char direction = 0; // '>' tavrin to the station, '<' the station to tavrin
    std::string bytes;
    int line = 0;
};

bool isHexByte(const std::string& token)
{
    return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0]))
        && std::isxdigit(static_cast<unsigned char>(token[1]));
}

// The frames of the page's ```frames blocks, in page order: on each line a direction, the
// bytes in hex and a comment from the first word that is no hex byte.
std::vector<DocFrame> documentedFrames()
{
    std::ifstream page(FOH_SERIAL_PROTOCOL_DOC);
    EXPECT_TRUE(page) << FOH_SERIAL_PROTOCOL_DOC;
    std::vector<DocFrame> frames;
    std::string line;
    bool inBlock = false;
    int number = 0;
    while (std::getline(page, line)) {
        ++number;
        if (!inBlock) {
            inBlock = line == "```frames";
            continue;
        }
        if (line.starts_with("```")) {
            inBlock = false;
            continue;
        }
        std::istringstream words(line);
        DocFrame frame;
        frame.line = number;
        std::string direction;
        words >> direction;
        EXPECT_TRUE(direction == ">" || direction == "<") << "line " << number << ": " << line;
        frame.direction = direction.empty() ? 0 : direction[0];
        std::string token;
        while (words >> token && isHexByte(token))
            frame.bytes += static_cast<char>(std::stoi(token, nullptr, 16));
        frames.push_back(frame);
    }
    EXPECT_FALSE(inBlock) << "a frames block is not closed";
    return frames;
}

std::string gbk(const char* utf8) { return platform::text::utf8ToGbk(utf8); }

std::string head(std::uint8_t T, std::uint8_t K)
{
    return {'\x00', static_cast<char>(T), static_cast<char>(255 - T), static_cast<char>(K), static_cast<char>(255 - K)};
}

TEST(SerialProtocolDoc, EveryFramePassesTheCheckAndIsWhatTheCodecBuildsOfItsParts)
{
    const std::vector<DocFrame> frames = documentedFrames();
    ASSERT_FALSE(frames.empty());
    for (const DocFrame& frame : frames) {
        const std::string& bytes = frame.bytes;
        ASSERT_GE(bytes.size(), 4u) << "line " << frame.line;
        EXPECT_LE(bytes.size(), kMaxFrameBytes) << "line " << frame.line;
        const auto T = static_cast<std::uint8_t>(bytes[1]);
        std::uint8_t K = 255;
        std::string payload;
        ASSERT_TRUE(CheckFrame(T, bytes, K, payload)) << "line " << frame.line;
        std::string rebuilt;
        if (K == kTypeIdle)
            rebuilt = BuildShortFrame(T, kTypeNone);
        else if (payload == "\xFF")
            rebuilt = BuildShortFrame(T, K);
        else
            rebuilt = CompleteFrame(head(T, K) + payload);
        EXPECT_EQ(TraceHexLine(bytes, ""), TraceHexLine(rebuilt, "")) << "line " << frame.line;
    }
}

TEST(SerialProtocolDoc, TheExamplesAreTheExchangesTavrinMakes)
{
    constexpr std::uint8_t T = 3;
    const std::string poll = BuildShortFrame(T, kTypeNone);
    const std::string idle = poll;
    const std::string ack = BuildShortFrame(T, kTypeAck);
    const std::string nak = BuildShortFrame(T, kTypeNak);

    const std::string message = *buildShortMessageFrame(parseHostMessageLine(gbk("001 003 请到前台")));
    const std::string tableChange = head(T, 14);
    const std::vector<std::string> reply
        = LayoutPackets(std::vector<TTwoFlds>{{gbk("换台成功"), ""}, {gbk("原台:101"), ""}, {gbk("新台:102"), ""}});
    EXPECT_EQ(reply.size(), 2u);
    platform::clock::LocalDateTime noon{2026, 12, 16, 12, 30, 0, 0, 3};
    const std::string powerOnReply
        = CompleteFrame(head(T, kTypePowerOn) + "\x01\x01" + PowerOnText(gbk("金龙酒家"), noon));
    const std::string login = CompleteFrame(head(T, kTypeLogin) + "\x01\x01" + "0000000001" + "0012" + "12345678");
    const std::string testFrame = BuildTestFrame(T, NextTestSeq(0));

    const std::vector<std::pair<char, std::string>> expected = {
        // A poll, the idle answer; a message waiting and fetched.
        {'>', poll}, {'<', idle}, {'>', BuildShortFrame(T, kTypePrevScreen)}, {'<', idle}, {'>', message}, {'<', ack},
        // A request of two packets.
        {'>', poll}, {'<', CompleteFrame(tableChange + "\x02\x01" + "101    ")}, {'>', ack},
        {'<', CompleteFrame(tableChange + "\x02\x02" + "102    ")},
        // Its reply of two packets, the first refused once.
        {'>', BuildDataFrame(T, 14, 2, 1, reply[0])}, {'<', nak}, {'>', BuildDataFrame(T, 14, 2, 1, reply[0])},
        {'<', ack}, {'>', BuildDataFrame(T, 14, 2, 2, reply[1])}, {'<', ack},
        // Power-on and log-in.
        {'<', BuildShortFrame(T, kTypePowerOn)}, {'>', powerOnReply}, {'<', ack}, {'<', login},
        {'>', BuildResultFrame(T, kTypeLogin, 1, gbk("张三"))}, {'<', ack},
        // The link test, the download.
        {'>', testFrame}, {'<', testFrame}, {'>', BuildShortFrame(T, kTypeDownloadNotice)}, {'<', ack},
        {'>', BuildRecordFrame(3, 2, 1, gbk("01热菜"))}, {'>', poll}, {'<', ack},
        {'>', BuildShortFrame(T, kTypeNextScreen)}, {'<', ack}};

    const std::vector<DocFrame> frames = documentedFrames();
    ASSERT_EQ(frames.size(), expected.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].direction, expected[i].first) << "line " << frames[i].line;
        EXPECT_EQ(TraceHexLine(frames[i].bytes, ""), TraceHexLine(expected[i].second, "")) << "line " << frames[i].line;
    }
}

} // namespace
