#include "platform/text/Gbk.h"
#include "terminal-manager/app/LeftoverFiles.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/relay/HostCommandRoute.h"
#include "terminal-manager/relay/HostShortMessage.h"
#include "terminal-manager/relay/TxtLists.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tavrin;
namespace fs = std::filesystem;

namespace {

std::string gbk(std::string_view utf8) { return platform::text::utf8ToGbk(utf8); }

TDcjXx terminal(const std::string& no)
{
    TDcjXx t;
    t.No = no;
    return t;
}

class ShortMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setProgramPath(m_folder / "tavrin");
        InitTxtFolder();
        TMComDcj first;
        first.PortName = "Com1";
        first.Terminals = {terminal("005"), terminal("006"), terminal("005")};
        TMComDcj second;
        second.PortName = "Com2";
        second.Terminals = {terminal("005")};
        m_table.ReplacePorts({first, second});
    }
    void TearDown() override { setProgramPath(""); }
    void writeDx(const std::vector<std::string>& lines)
    {
        fs::create_directories(TxtFolder);
        std::ofstream out(TxtFolder + "DX.Txt", std::ios::binary);
        for (const std::string& line : lines)
            out << line << "\r\n";
    }

    testsupport::TempFolder m_folder;
    TerminalTable m_table;
};

} // namespace

TEST_F(ShortMessageTest, FirstLineReachesEveryTerminalOfThatNumberAsOneFrameAndTheFileGoes)
{
    std::string text = gbk("厨房已收到");
    writeDx({"001 005 " + text, "002 006 second line is not read"});

    EXPECT_EQ(TakeHostShortMessage(m_table), 3);

    std::string expected = CompleteFrame(std::string("\x00\x05\xFA\x1C\xE3\x01\x01", 7) + "001" + text);
    const std::vector<TerminalTable::PortRecordCopy> ports = m_table.CopyPortRecords();
    for (auto [port, index] : {std::pair{0, 0}, {0, 2}, {1, 0}}) {
        const TDcjXx& t = ports[port].Terminals[index];
        ASSERT_EQ(t.QueuedFrames.size(), 1u);
        EXPECT_EQ(t.QueuedFrames[0], expected);
        EXPECT_EQ(t.QueuedCount, 1);
    }
    EXPECT_TRUE(ports[0].Terminals[1].QueuedFrames.empty());
    EXPECT_FALSE(fs::exists(TxtFolder + "DX.Txt"));
}

TEST_F(ShortMessageTest, SenderIsTrimmedAndFilledToThreeBytes)
{
    HostMessageLine line = parseHostMessageLine("7   005 hi");
    EXPECT_EQ(line.sender, "7  ");
    EXPECT_EQ(line.receiver, 5);
    EXPECT_EQ(line.text, "hi");
}

TEST_F(ShortMessageTest, ReceiversNoFrameCanAddressQueueNothingAndTheFileStillGoes)
{
    for (std::string receiver : {"abc", "000", "255", "999", "   "}) {
        SCOPED_TRACE(receiver);
        writeDx({"001 " + receiver + " text"});
        EXPECT_EQ(TakeHostShortMessage(m_table), 0);
        EXPECT_FALSE(fs::exists(TxtFolder + "DX.Txt"));
    }
    for (const TerminalTable::PortRecordCopy& port : m_table.CopyPortRecords())
        for (const TDcjXx& t : port.Terminals)
            EXPECT_EQ(t.QueuedCount, 0);
    EXPECT_NE(testsupport::readFile(logFilePath()).find("Short message skipped"), std::string::npos);
}

TEST_F(ShortMessageTest, LongTextIsCutAtACharacterBoundaryToWhatAFrameCarries)
{
    // 'a' then double-byte characters, so the 188-byte limit falls inside one.
    std::string text = "a";
    while (text.size() < 400)
        text += gbk("菜");
    std::optional<std::string> frame = buildShortMessageFrame({5, "001", text});
    ASSERT_TRUE(frame);
    EXPECT_LE(frame->size(), kMaxFrameBytes);
    std::uint8_t type = 255;
    std::string payload;
    ASSERT_TRUE(CheckFrame(5, *frame, type, payload));
    EXPECT_EQ(type, kTypeShortMessage);
    std::string carried = payload.substr(5);
    EXPECT_LE(carried.size(), kMaxShortMessageText);
    EXPECT_EQ(platform::text::characterBoundary(carried, carried.size()), carried.size());
    EXPECT_EQ(carried, WrapDbcs(text).substr(0, carried.size()));
    EXPECT_NE(testsupport::readFile(logFilePath()).find("cut from"), std::string::npos);
}

TEST_F(ShortMessageTest, MissingOrEmptyFileQueuesNothing)
{
    EXPECT_EQ(TakeHostShortMessage(m_table), 0);
    writeDx({});
    EXPECT_EQ(TakeHostShortMessage(m_table), 0);
    EXPECT_FALSE(fs::exists(TxtFolder + "DX.Txt"));
}

TEST(HostCommandRouteTest, CodesOfTheHostAreRoutedAndAnyOtherDropped)
{
    struct Case {
        std::int64_t code;
        HostCommandRoute route;
    } cases[] = {
        {0, HostCommandRoute::ShortMessage},
        {1, HostCommandRoute::PortAnswer},
        {8, HostCommandRoute::PortAnswer},
        {9, HostCommandRoute::Drop},
        {10, HostCommandRoute::LoginAnswer},
        {11, HostCommandRoute::MenuFiles},
        {12, HostCommandRoute::ShowDownloadPage},
        {13, HostCommandRoute::Drop},
        {-1, HostCommandRoute::Drop},
        {0x7FFFFFFF, HostCommandRoute::Drop},
    };
    for (const Case& c : cases)
        EXPECT_EQ(routeHostCommand(c.code), c.route) << c.code;
}

TEST(LeftoverFilesTest, OnlyPlainFilesNamedDelStarMbGo)
{
    testsupport::TempFolder folder;
    for (std::string name : {"Del1.MB", "del.mb", "DelTable.Mb", "Keep.MB", "Del1.MBX", "xDel.MB"})
        std::ofstream(folder / name) << "x";
    fs::create_directory(folder / "DelDir.MB");
    fs::create_symlink(folder / "Keep.MB", folder / "DelLink.MB");

    EXPECT_EQ(DeleteLeftoverFiles(folder.path() + "/"), 3);

    for (std::string gone : {"Del1.MB", "del.mb", "DelTable.Mb"})
        EXPECT_FALSE(fs::exists(folder / gone)) << gone;
    for (std::string kept : {"Keep.MB", "Del1.MBX", "xDel.MB", "DelDir.MB", "DelLink.MB"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / kept)) || fs::is_symlink(folder / kept)) << kept;
    EXPECT_EQ(DeleteLeftoverFiles(folder / "missing"), 0);
}
