// The menu-data download through tavrin's own set-up (runTavrin, what main calls)
// with the test host and a base station on a pty: the host's code 12 brings up the
// download page, the operator ticks a terminal and a category and starts, tavrin
// asks the host for its menu files, the terminal takes the records and the page
// shows the success. Clicks go to the form's window at a point, and Qt decides the
// widget, as with a real mouse.

#include <map>
#include <string>
#include <thread>

#include <QApplication>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "tests/peers/basestation/BaseStationPeer.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/terminal-manager/gui/DownloadPageDriver.h"
#include "tests/terminal-manager/gui/TavrinRun.h"

namespace {

using tavrintest::mainForm;
using tavrintest::onMainThread;

std::string padded(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), ' '); }

} // namespace

TEST(TavrinProgram, DownloadFromTheHostsPageReachesTheTerminal)
{
    tavrintest::ProgramFolder dir("tavrin_download");
    host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange());
    ASSERT_NE(host.handle(), 0);
    ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com1"]})"));
    ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "点菜机", "lines": ["007 大厅 1"]})"));
    // 推荐菜品 (category 7, 22 bytes a record).
    ASSERT_TRUE(host.call(R"({"cmd": "download", "categories": {"7": ["推荐一", "A2"]}})"));
    peers::BaseStationPeer station;
    ASSERT_TRUE(station.writePortMap(dir.path().string(), "Com1"));
    station.setDownload(7, {});

    bool pageShown = false;
    bool started = false;
    bool succeeded = false;
    std::string stateText;
    std::thread driver([&] {
        if (!host.waitEvent("announced", 20000)) {
            onMainThread([] { mainForm()->close(); });
            return;
        }
        pageShown = tavrintest::openDownloadPage(host);
        if (pageShown) {
            started = tavrintest::startDownload({"CheckBox3"});
            succeeded = tavrintest::downloadEndsWith("下载成功!", stateText, 60000);
        }
        onMainThread([] { mainForm()->close(); });
    });
    int status = dir.run(host.handle());
    driver.join();
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(pageShown) << "code 12 did not bring up the download page with terminal 007";
    EXPECT_TRUE(started) << "the start button did not start the download";
    EXPECT_TRUE(succeeded) << "the page shows \"" << stateText << '"';

    auto asked = host.waitEvent("download");
    ASSERT_TRUE(asked) << "tavrin never asked the host for its menu files";
    EXPECT_TRUE(host_peer::hasField(*asked, "answered", "true")) << *asked;
    std::map<int, peers::DownloadedCategory> took = station.downloaded(7);
    ASSERT_EQ(took.count(7), 1u);
    EXPECT_EQ(took[7].count, 2);
    EXPECT_EQ(took[7].records[1], padded(platform::text::utf8ToGbk("推荐一"), 22));
    EXPECT_EQ(took[7].records[2], padded("A2", 22));
    EXPECT_EQ(station.endFramesTo(7), 1);
}
