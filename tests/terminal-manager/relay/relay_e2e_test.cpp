// The relay end to end on the real clock: the polling thread on a pty with the
// base-station peer on the far side, the test host (host_peer.py) as a child
// process in a message folder of the test's own, and a window standing in for the
// main form that passes the host's answer notices to the polling thread.

#include <atomic>
#include <memory>
#include <thread>

#include "platform/serial/MappedPortOpener.h"
#include "platform/winmsg/Messaging.h"
#include "platform/winmsg/Window.h"
#include "terminal-manager/link/SerialLink.h"
#include "terminal-manager/link/TraceSink.h"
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

constexpr std::uint8_t kTerminal = 7;
constexpr std::uint8_t kType = 14;
const std::string kPayload = "0000012"
                             "0000034"; // sent in packets of 5, 5 and 4 bytes

class RelayEndToEnd : public ::testing::Test {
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

        // The host's lists make the port table, as at start-up.
        ASSERT_TRUE(m_host->call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com1"]})"));
        ASSERT_TRUE(m_host->call(R"({"cmd": "write", "name": "点菜机", "lines": ["007 大厅 1"]})"));
        m_notifier = std::make_unique<tavrin::WinMsgHostNotifier>(*m_folder, m_host->handle());
        m_relay = std::make_unique<tavrin::TTransTxt_Duzi>(*m_notifier, platform::clock::systemClock());
        m_relay->LoadStationsAndTerminals(m_table);
        ASSERT_EQ(m_table.CopyPortRecords().size(), 1u);
        ASSERT_EQ(m_table.CopyPortRecords()[0].Terminals.size(), 1u);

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

    // The polling thread, the relay's view of it, and the main form's forwarding of
    // the host's answer notices into the thread's queue.
    void start()
    {
        m_thread = std::make_unique<tavrin::TReadThread>(m_table, *m_relay, m_loop, m_view);
        ASSERT_TRUE(m_table.CopyPortRecords()[0].Open);
        m_relay->setQueue(&m_thread->Queue());
        tavrin::ThreadMessageQueue& queue = m_thread->Queue();
        m_window->setHandler([&queue](const platform::winmsg::ReceivedMessage& received) -> std::int64_t {
            const auto& m = received.message;
            if (m.message == tavrin::WM_HOSTCMD && m.lParam >= 1 && m.lParam <= 9)
                queue.post({m.message, m.wParam, m.lParam});
            return 0;
        });
        m_forwarder = std::thread([this] {
            while (!m_stopForwarding)
                m_window->processMessages(20);
        });
        m_thread->Start();
    }

    // Frames of the reply to the terminal, in the order the station got them.
    std::vector<std::string> replyFrames() const
    {
        std::vector<std::string> replies;
        for (const std::string& f : m_station.frames())
            if (f.size() > 8 && static_cast<unsigned char>(f[1]) == kTerminal
                && static_cast<unsigned char>(f[3]) == kType)
                replies.push_back(f);
        return replies;
    }

    // Waits until `count` reply frames have arrived and the terminal is polled after them.
    bool waitForReplies(std::size_t count)
    {
        return m_loop.runUntil([&] {
            std::vector<std::string> frames = m_station.frames();
            std::size_t replies = 0;
            for (const std::string& f : frames) {
                if (f.size() > 8 && static_cast<unsigned char>(f[3]) == kType)
                    ++replies;
                else if (replies >= count && f == peers::pollFrame(kTerminal))
                    return true;
            }
            return false;
        });
    }

    testsupport::TempFolder m_temp;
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
    std::unique_ptr<tavrin::TReadThread> m_thread;
    std::thread m_forwarder;
    std::atomic<bool> m_stopForwarding{false};
};

// The reply as the terminal must get it, from the answer's lines (all shorter
// than a row): rows of 20 bytes, packets of 50, each in its data frame.
std::vector<std::string> expectedReply(const std::vector<std::string>& lines)
{
    std::string rows;
    for (const std::string& line : lines)
        rows += line + std::string(20 - line.size(), ' ');
    std::size_t count = (rows.size() + 49) / 50;
    std::vector<std::string> frames;
    for (std::size_t i = 0; i < count; ++i) {
        std::string data{static_cast<char>(count), static_cast<char>(i + 1)};
        frames.push_back(peers::dataFrame(kTerminal, kType, data + rows.substr(i * 50, 50)));
    }
    return frames;
}

} // namespace

TEST_F(RelayEndToEnd, RequestGoesToTheHostAndItsAnswerToTheTerminalScreenByScreen)
{
    // Six packets: a full first screen and two more on the second.
    std::vector<std::string> answer{gbk("换台成功")};
    std::string table = R"({"cmd": "answers", "table": {"HT   007": ["换台成功")";
    for (int i = 1; i < 15; ++i) {
        answer.push_back("ROW" + std::to_string(i));
        table += ", \"ROW" + std::to_string(i) + "\"";
    }
    ASSERT_TRUE(m_host->call(table + "]}}"));
    std::vector<std::string> reply = expectedReply(answer);
    ASSERT_EQ(reply.size(), 6u);

    m_station.queueRequest(kTerminal, kType, kPayload, 5);
    start();
    ASSERT_TRUE(waitForReplies(4));
    EXPECT_EQ(readFile(m_dir / "TXT" / "T1.Txt"), "HT   007\r\n0000012 0000034\r\n");
    auto request = m_host->waitEvent("request");
    ASSERT_TRUE(request);
    EXPECT_TRUE(hasField(*request, "digit", "1")) << *request;
    std::vector<std::string> frames = m_station.frames();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), peers::bareFrame(kTerminal, 1)), 2); // packets 1 and 2
    EXPECT_EQ(replyFrames(), std::vector<std::string>(reply.begin(), reply.begin() + 4));

    // The terminal pages on, once, when it is next polled: the second screen.
    auto paged = std::make_shared<std::atomic<bool>>(false);
    m_station.setResponder([paged](const std::string& frame) -> std::string {
        if (frame != peers::pollFrame(kTerminal) || paged->exchange(true))
            return {};
        return peers::bareFrame(kTerminal, 4);
    });
    ASSERT_TRUE(waitForReplies(6));
    EXPECT_EQ(replyFrames(), reply);

    // The same request again within 30 s: the kept reply, and the host hears nothing.
    m_station.queueRequest(kTerminal, kType, kPayload, 5);
    ASSERT_TRUE(waitForReplies(10));
    std::vector<std::string> all = replyFrames();
    EXPECT_EQ(std::vector<std::string>(all.begin() + 6, all.end()),
        std::vector<std::string>(reply.begin(), reply.begin() + 4));
    EXPECT_EQ(m_host->countEvents("request"), 1u);
}

namespace {

class RecordingMemo final : public tavrin::TraceSink {
public:
    void traceLine(std::string line) override
    {
        std::lock_guard guard(m_mutex);
        m_lines.push_back(std::move(line));
    }
    std::vector<std::string> lines() const
    {
        std::lock_guard guard(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace

TEST_F(RelayEndToEnd, LogInIsAnsweredAndItsPasswordStaysOutOfTheTrace)
{
    RecordingMemo memo;
    tavrin::TraceMemo = &memo;
    ASSERT_TRUE(m_host->call(R"({"cmd": "answers", "table": {"DL   007": ["1xZHANG"]}})"));
    m_station.queueRequest(kTerminal, 29, "0000000001A001pass1234");
    start();
    std::string result = peers::dataFrame(kTerminal, 29, std::string("\x01\x01\x01", 3) + "ZHANG     ");
    bool answered = m_loop.runUntil([&] {
        std::vector<std::string> frames = m_station.frames();
        return std::find(frames.begin(), frames.end(), result) != frames.end();
    });
    tavrin::TraceMemo = nullptr;
    ASSERT_TRUE(answered);

    struct stat st { };
    ASSERT_EQ(::stat((m_dir / "TXT" / "T1.Txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(m_dir / "TXT" / "T1.Txt"), "DL   007\r\n0000000001 A001 pass1234\r\n");
    {
        const tavrin::TDcjXx terminal = m_table.CopyPortRecords()[0].Terminals[0];
        EXPECT_EQ(terminal.WaiterName, "ZHANG");
        EXPECT_EQ(terminal.WaiterCode, "A001");
        EXPECT_EQ(terminal.LoginState, '1');
    }
    std::size_t maskedLines = 0;
    for (const std::string& line : memo.lines()) {
        EXPECT_EQ(line.find(peers::hex("pass1234")), std::string::npos) << line;
        maskedLines += line.find("**") != std::string::npos && line.find("RxCom1") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(maskedLines, 1u);
}

TEST(WinMsgHostNotifier, PostToAGoneHostFailsAndIsLogged)
{
    testsupport::TempFolder dir;
    tavrin::setProgramPath(dir / "tavrin");
    auto folder = platform::winmsg::MessageFolder::openAt(dir / "msg");
    ASSERT_TRUE(folder);
    auto host = platform::winmsg::Window::create(*folder, "Host", "Host");
    ASSERT_TRUE(host);
    std::vector<platform::winmsg::Message> seen;
    host->setHandler([&seen](const platform::winmsg::ReceivedMessage& m) -> std::int64_t {
        seen.push_back(m.message);
        return 0;
    });
    tavrin::WinMsgHostNotifier notifier(*folder, host->handle());
    EXPECT_TRUE(notifier.post(tavrin::WM_HOSTCMD, 0, 3));
    host->processMessages(5000);
    EXPECT_EQ(seen, (std::vector<platform::winmsg::Message>{{0x500, 0, 3}}));

    notifier.setHostWindow(host->handle() == 1 ? 2 : 1);
    EXPECT_FALSE(notifier.post(tavrin::WM_HOSTCMD, 0, 3));
    EXPECT_NE(readFile(dir / "tavrin.txt").find("post to the host window failed"), std::string::npos);
    host.reset();
    tavrin::setProgramPath("");
}
