// The menu-data download end to end on the real clock: the polling thread on a pty
// with the base-station peer's download terminals on the far side, the test host
// (host_peer.py) as a child process answering code 11 with the category files, and
// a window standing in for the main form that hands the host's notice to the thread.

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include "platform/serial/MappedPortOpener.h"
#include "platform/winmsg/Messaging.h"
#include "platform/winmsg/Window.h"
#include "terminal-manager/link/SerialLink.h"
#include "terminal-manager/polling/DownloadRules.h"
#include "terminal-manager/polling/IDownloadView.h"
#include "terminal-manager/polling/MenuDownload.h"
#include "terminal-manager/polling/TReadThread.h"
#include "terminal-manager/relay/WinMsgHostNotifier.h"
#include "tests/peers/basestation/BaseStationPeer.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/terminal-manager/polling/PollingHarness.h"
#include "tests/terminal-manager/relay/RelayHarness.h"

using namespace relay_test;
using host_peer::hasField;

namespace {

class PageTexts final : public tavrin::IDownloadView {
public:
    void WriteDownloadState(int terminal, const std::string& text) override { last[terminal] = text; }
    void RepaintDownloadGrid() override { }
    void ShowDownloadFailure() override { ++boxes; }
    std::map<int, std::string> last;
    int boxes = 0;
};

class DownloadEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        fs::create_directories(m_dir / "TXT");
        tavrin::setProgramPath((m_dir / "tavrin").string());
        tavrin::TxtFolder = (m_dir / "TXT").string() + "/";
        auto folder = platform::winmsg::MessageFolder::openAt((m_dir / "msg").string());
        ASSERT_TRUE(folder);
        m_folder.emplace(*folder);
        m_host
            = std::make_unique<host_peer::HostPeerProcess>(HOST_PEER_SCRIPT, folder->path(), (m_dir / "TXT").string());
        ASSERT_NE(m_host->handle(), 0) << "the host peer did not start";
        ASSERT_TRUE(m_station.writePortMap(m_dir.string(), "Com1"));
        m_opener = std::make_unique<platform::serial::MappedPortOpener>(m_dir.string());
        tavrin::setPortOpener(m_opener.get());
        ASSERT_TRUE(m_host->call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com1"]})"));
        ASSERT_TRUE(m_host->call(R"({"cmd": "write", "name": "点菜机", "lines": ["007 大厅 1", "008 大厅 1"]})"));
        m_notifier = std::make_unique<tavrin::WinMsgHostNotifier>(*m_folder, m_host->handle());
        m_relay = std::make_unique<tavrin::TTransTxt_Duzi>(*m_notifier, platform::clock::systemClock());
        m_relay->LoadStationsAndTerminals(m_table);
        m_window = platform::winmsg::Window::create(*m_folder, "TfrmMain", "tavrin");
        ASSERT_TRUE(m_window);
        ASSERT_TRUE(platform::winmsg::postMessage(
            *m_folder, m_host->handle(), {tavrin::WM_HOSTCMD, m_window->handle(), m_window->handle()}));
        ASSERT_TRUE(m_host->waitEvent("announced"));
    }

    void TearDown() override
    {
        m_loop.close();
        if (m_thread) {
            EXPECT_TRUE(m_thread->Shutdown(5000));
        }
        m_stopForwarding = true;
        if (m_forwarder.joinable())
            m_forwarder.join();
        if (m_relay)
            m_relay->setQueue(nullptr);
        m_thread.reset();
        m_window.reset();
        m_host.reset();
        tavrin::setPortOpener(nullptr);
        tavrin::TxtFolder.clear();
        tavrin::setProgramPath("");
    }

    // The thread with the download installed as the program installs it, and the
    // main form's routing of the host's code 11 into the thread's queue.
    void start()
    {
        m_thread = std::make_unique<tavrin::TReadThread>(m_table, *m_relay, m_loop, m_view);
        m_relay->setQueue(&m_thread->Queue());
        tavrin::InstallMenuDownload(*m_thread, *m_relay, m_loop, m_page);
        tavrin::ThreadMessageQueue& queue = m_thread->Queue();
        m_window->setHandler([&queue](const platform::winmsg::ReceivedMessage& received) -> std::int64_t {
            const auto& m = received.message;
            if (m.message == tavrin::WM_HOSTCMD && m.lParam == tavrin::kMenuFilesCode)
                queue.post({tavrin::WM_HOSTREPLY, m.wParam, m.lParam});
            return 0;
        });
        m_forwarder = std::thread([this] {
            while (!m_stopForwarding)
                m_window->processMessages(20);
        });
        m_thread->Start();
    }

    // What the download page's start button hands over.
    void startDownload(std::vector<int> categories)
    {
        std::vector<bool> selection(12, false);
        for (int index : categories)
            selection[static_cast<std::size_t>(index)] = true;
        m_table.SetModePort("COM1");
        m_table.SetTickedTerminals({7, 8});
        m_table.SetDownloadCategories(selection);
        m_table.SetDownloadRunning(1);
        m_table.SetThreadMode(tavrin::ThreadModeValue::Download);
    }

    static std::string padded(const std::string& text, std::size_t width)
    {
        return text + std::string(width - text.size(), ' ');
    }

    testsupport::TempFolder m_temp{"download_e2e"};
    fs::path m_dir;
    tavrin::TerminalTable m_table;
    std::optional<platform::winmsg::MessageFolder> m_folder;
    std::unique_ptr<host_peer::HostPeerProcess> m_host;
    peers::BaseStationPeer m_station;
    std::unique_ptr<platform::serial::MappedPortOpener> m_opener;
    std::unique_ptr<tavrin::WinMsgHostNotifier> m_notifier;
    std::unique_ptr<tavrin::TTransTxt_Duzi> m_relay;
    std::unique_ptr<platform::winmsg::Window> m_window;
    polling_test::TestMainLoop m_loop;
    polling_test::RecordingView m_view{m_table};
    PageTexts m_page;
    std::unique_ptr<tavrin::TReadThread> m_thread;
    std::thread m_forwarder;
    std::atomic<bool> m_stopForwarding{false};
};

} // namespace

TEST_F(DownloadEndToEnd, TheHostsFreshFilesReachEveryTerminalAndAFailingOneEndsWithoutEndFrame)
{
    // 推荐菜品 (7) of 22 bytes: one line cut at a character, one short; 客户要求 (9)
    // with a line of raw bytes.
    ASSERT_TRUE(m_host->call(R"({"cmd": "download", "delay": 0.2, "categories": {)"
                             R"("7": ["一二三四五六七八九十壹贰", "A1"], "9": [{"hex": "B2BBC0B1"}]}})"));
    m_station.setDownload(7, {});
    peers::DownloadScript failing;
    failing.failPolls = 10;
    failing.failCategory = 7;
    m_station.setDownload(8, failing);
    start();
    startDownload({7, 9});
    ASSERT_TRUE(m_loop.runUntil([&] { return m_view.buttonResets.load() == 1; }, 60000));

    auto asked = m_host->waitEvent("download");
    ASSERT_TRUE(asked);
    EXPECT_TRUE(hasField(*asked, "answered", "true")) << *asked;
    auto took = m_station.downloaded(7);
    ASSERT_EQ(took.count(7), 1u);
    EXPECT_EQ(took[7].count, 2);
    EXPECT_EQ(took[7].records[1], padded(gbk("一二三四五六七八九十壹"), 22));
    EXPECT_EQ(took[7].records[2], padded("A1", 22));
    EXPECT_EQ(took[9].records[1], padded("\xB2\xBB\xC0\xB1", 23));
    EXPECT_EQ(m_station.endFramesTo(7), 1);
    EXPECT_EQ(m_station.endFramesTo(8), 0);
    EXPECT_EQ(platform::text::gbkToUtf8(m_page.last[7]), "下载成功!");
    EXPECT_EQ(platform::text::gbkToUtf8(m_page.last[8]), "下载失败!");
    EXPECT_EQ(m_table.ThreadMode(), tavrin::ThreadModeValue::Polling);
    EXPECT_EQ(m_table.WaitTime(), static_cast<double>(m_table.WaitTimeSetting()));
}
