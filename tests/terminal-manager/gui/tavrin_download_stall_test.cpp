// The menu-data download through tavrin's own set-up (runTavrin, what main calls)
// while its line stops taking bytes for 7 s, longer than a line's write limit of 5 s:
// the station on the pty takes no byte from the moment it has confirmed record 2 of
// 菜品类别 until 7 s later. The record waits for the line instead of being given up,
// and the stop button pressed during that wait ends the download as a stop does.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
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

// The record frame tavrin broadcasts for record `number` of `count` of the category,
// its text filled with blanks to the category's width (serial-protocol.md, section 6).
std::string recordFrame(int category, int count, int number, const std::string& utf8, std::size_t width)
{
    auto two = [](int n) { return std::string{static_cast<char>(n % 200 + 1), static_cast<char>(n / 200 + 1)}; };
    std::string text = platform::text::utf8ToGbk(utf8);
    text.resize(width, ' ');
    return peers::dataFrame(0xFE, static_cast<std::uint8_t>(category + 1), two(count) + two(number) + text);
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
        ::setenv("TAVRIN_MESSAGE_PORT", std::to_string(testsupport::freePortForAProgram()).c_str(), 1);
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

// Every record of both categories reaches the line whole (byte for byte) and in order,
// record 3 only once the line takes bytes again, longer than the write limit after it
// stopped; each record is followed by the poll for it (none before it), and the download
// ends with success.
TEST_F(DownloadOverAStallingLine, EveryRecordReachesTheLineBeforeItsPoll)
{
    bool stalled = false;
    bool succeeded = false;
    double recordThreeAfterMs = -1;
    std::string shown;
    runDownload([&] {
        stalled = station.waitForStall(60000);
        const auto from = std::chrono::steady_clock::now();
        auto recordThreeOut = [&] {
            const std::vector<std::string> frames = downloadFrames();
            return std::any_of(frames.begin(), frames.end(), [](const std::string& f) { return isRecord(f, 3, 3); });
        };
        while (stalled && !recordThreeOut() && std::chrono::steady_clock::now() - from < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        recordThreeAfterMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
        succeeded = tavrintest::downloadEndsWith("下载成功!", shown, 90000);
    });
    ASSERT_TRUE(started) << "the start button did not start the download";
    EXPECT_TRUE(stalled) << "the line never stopped taking bytes";
    EXPECT_TRUE(succeeded) << "the page shows \"" << shown << '"';
    // The wait outlasted the line's write limit of 5 s, with a margin for the test's wake-up.
    EXPECT_GT(recordThreeAfterMs, 5500) << "record 3 did not wait for the stalled line";

    const std::vector<std::string> frames = downloadFrames();
    std::vector<std::string> expected{peers::bareFrame(kTerminal, 35)};
    for (const std::string& record : {recordFrame(3, 4, 1, "01热菜", 12), recordFrame(3, 4, 2, "02凉菜", 12),
             recordFrame(3, 4, 3, "03汤", 12), recordFrame(3, 4, 4, "04点心", 12), recordFrame(4, 2, 1, "包房一", 14),
             recordFrame(4, 2, 2, "包房二", 14)}) {
        expected.push_back(record);
        expected.push_back(peers::pollFrame(kTerminal));
    }
    expected.push_back(peers::bareFrame(kTerminal, 4));
    EXPECT_EQ(frames, expected) << describe(frames);

    auto took = station.downloaded(kTerminal);
    EXPECT_EQ(took[3].records.size(), 4u);
    EXPECT_EQ(took[3].records[3], "03" + platform::text::utf8ToGbk("汤") + std::string(8, ' '));
    EXPECT_EQ(took[4].records.size(), 2u);
}

// The stop pressed while record 3 waits for the line (2 s into the 7 s stall, well after
// the record was written and well before the line takes bytes again): the download ends
// without polling for it or sending anything more, the terminal still in gets the end
// frame once the line takes bytes again, and the row shows the user's stop.
TEST_F(DownloadOverAStallingLine, AStopDuringTheWaitEndsTheDownloadAsAStopDoes)
{
    bool stalled = false;
    bool stopped = false;
    std::string shown;
    std::size_t framesAtStop = 0;
    runDownload([&] {
        stalled = station.waitForStall(60000);
        std::this_thread::sleep_for(std::chrono::seconds(2));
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
