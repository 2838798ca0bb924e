// The menu-data download through tavrin's own set-up (runTavrin, what main calls)
// while its line stops taking bytes for 7 s, longer than a line's write limit of 5 s:
// the station on the pty takes no byte from the moment it has confirmed record 2 of
// 菜品类别 until 7 s later. The record waits for the line instead of being given up,
// and the stop button pressed during that wait ends the download as a stop does.

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "tests/peers/basestation/BaseStationPeer.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/support/ListeningSocket.h"
#include "tests/terminal-manager/gui/DownloadPageDriver.h"
#include "tests/terminal-manager/gui/TavrinRun.h"

namespace {

using tavrintest::mainForm;
using tavrintest::onMainThread;

constexpr std::uint8_t kTerminal = 7;
constexpr double kStallMs = 7000;

// 00 FE 01 K ~K N count(2) number(2) text check FF: the record's category index and number.
bool isRecord(const std::string& frame, int category, int number)
{
    auto u = [&frame](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(frame[i])); };
    return frame.size() >= 12 && u(1) == 0xFE && u(3) - 1 == category && u(8) - 1 + (u(9) - 1) * 200 == number;
}

std::string describe(const std::vector<std::string>& frames)
{
    std::string text;
    for (const std::string& frame : frames)
        text += peers::hex(frame.substr(0, 10)) + (frame.size() > 10 ? "... " : " ");
    return text;
}

// Terminal 007 on Com1 takes 菜品类别 (category 3, four records) and 包房名称
// (category 4, two), picked with their boxes on the download page.
class DownloadOverAStallingLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A notice port of the test's own, so that no other run's tavrin holds it.
        ::setenv("TAVRIN_MESSAGE_PORT", std::to_string(testsupport::ListeningSocket().port()).c_str(), 1);
        ASSERT_NE(host.handle(), 0);
        ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com1"]})"));
        ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "点菜机", "lines": ["007 大厅 1"]})"));
        ASSERT_TRUE(host.call(
            R"({"cmd": "download", "categories": {"3": ["01热菜", "02凉菜", "03汤", "04点心"], "4": ["包房一", "包房二"]}})"));
        ASSERT_TRUE(station.writePortMap(dir.path().string(), "Com1"));
        station.setDownload(kTerminal, {});
        station.stallBeforeRecord(3, 3, kStallMs);
    }

    // Runs the program while `operate` works the started download on the driver thread.
    template <typename Operate> void runDownload(Operate operate)
    {
        std::thread driver([&] {
            if (host.waitEvent("announced", 20000) && tavrintest::openDownloadPage(host)) {
                started = tavrintest::startDownload({"cbCplb", "CheckBox4"});
                if (started)
                    operate();
            }
            onMainThread([] { mainForm()->close(); });
        });
        EXPECT_EQ(dir.run(host.handle()), 0);
        driver.join();
    }

    // What the station received from the download's notice to its end frame.
    std::vector<std::string> downloadFrames() const
    {
        std::vector<std::string> frames = station.frames();
        auto first = std::find(frames.begin(), frames.end(), peers::bareFrame(kTerminal, 35));
        auto end = std::find(first, frames.end(), peers::bareFrame(kTerminal, 4));
        return {first, end == frames.end() ? end : end + 1};
    }

    tavrintest::ProgramFolder dir{"tavrin_download_stall"};
    host_peer::HostPeerProcess host{HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange()};
    peers::BaseStationPeer station;
    bool started = false;
};

} // namespace

// Every record of both categories reaches the line whole and in order, each followed by
// the poll for it (none before it), and the download ends with success.
TEST_F(DownloadOverAStallingLine, EveryRecordReachesTheLineBeforeItsPoll)
{
    bool stalled = false;
    bool succeeded = false;
    std::string shown;
    runDownload([&] {
        stalled = station.waitForStall(60000);
        succeeded = tavrintest::downloadEndsWith("下载成功!", shown, 90000);
    });
    ASSERT_TRUE(started) << "the start button did not start the download";
    EXPECT_TRUE(stalled) << "the line never stopped taking bytes";
    EXPECT_TRUE(succeeded) << "the page shows \"" << shown << '"';

    const std::vector<std::string> frames = downloadFrames();
    std::vector<std::string> expected{peers::bareFrame(kTerminal, 35)};
    const std::vector<std::pair<int, int>> records{{3, 1}, {3, 2}, {3, 3}, {3, 4}, {4, 1}, {4, 2}};
    for (auto [category, number] : records) {
        std::size_t at = expected.size();
        expected.push_back(at < frames.size() && isRecord(frames[at], category, number) ? frames[at] : "record");
        expected.push_back(peers::pollFrame(kTerminal));
    }
    expected.push_back(peers::bareFrame(kTerminal, 4));
    EXPECT_EQ(frames, expected) << describe(frames);

    auto took = station.downloaded(kTerminal);
    EXPECT_EQ(took[3].records.size(), 4u);
    EXPECT_EQ(took[3].records[3], "03" + platform::text::utf8ToGbk("汤") + std::string(8, ' '));
    EXPECT_EQ(took[4].records.size(), 2u);
}

// The stop pressed while record 3 waits for the line: the download ends without
// polling for it or sending anything more, the terminal still in gets the end frame
// once the line takes bytes again, and the row shows the user's stop.
TEST_F(DownloadOverAStallingLine, AStopDuringTheWaitEndsTheDownloadAsAStopDoes)
{
    bool stalled = false;
    bool stopped = false;
    std::string shown;
    std::size_t framesAtStop = 0;
    runDownload([&] {
        stalled = station.waitForStall(60000);
        framesAtStop = downloadFrames().size();
        if (stalled)
            tavrintest::stopDownload();
        stopped = tavrintest::downloadEndsWith("用户终止", shown, 60000);
    });
    ASSERT_TRUE(started) << "the start button did not start the download";
    ASSERT_TRUE(stalled) << "the line never stopped taking bytes";
    EXPECT_TRUE(stopped) << "the page shows \"" << shown << '"';

    const std::vector<std::string> frames = downloadFrames();
    ASSERT_GE(frames.size(), framesAtStop);
    const std::vector<std::string> afterStop(frames.begin() + static_cast<std::ptrdiff_t>(framesAtStop), frames.end());
    EXPECT_EQ(afterStop, std::vector<std::string>{peers::bareFrame(kTerminal, 4)}) << describe(afterStop);
    EXPECT_EQ(station.endFramesTo(kTerminal), 1);
    EXPECT_FALSE(station.downloaded(kTerminal)[3].records.count(3));
}
