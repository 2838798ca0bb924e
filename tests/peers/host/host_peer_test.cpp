// The host peer (host_peer.py) run as a child process and spoken to through
// platform/winmsg, as tavrin will: its window, the program it starts, the files it
// writes and the answers it gives by its script.

#include "platform/text/Gbk.h"
#include "platform/winmsg/Messaging.h"
#include "platform/winmsg/Window.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace platform::winmsg;
using host_peer::hasField;
using host_peer::intField;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t WM_HOSTCMD = 0x500;

class HostPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = m_temp.path();
        m_exchange = m_root + "/TXT";
        auto folder = MessageFolder::openAt(m_root + "/msg");
        ASSERT_TRUE(folder);
        m_folder.emplace(*folder);
        m_peer.emplace(HOST_PEER_SCRIPT, folder->path(), m_exchange);
        ASSERT_NE(m_peer->handle(), NoWindow);
    }
    void TearDown() override { m_peer.reset(); }

    // A window standing in for tavrin's main form, announced to the host.
    std::unique_ptr<Window> announcedWindow()
    {
        auto window = Window::create(*m_folder, "TMainFrm", "Tavrin");
        EXPECT_TRUE(window);
        window->setHandler([this](const ReceivedMessage& m) -> std::int64_t {
            m_received.push_back(m.message);
            return 0;
        });
        EXPECT_TRUE(postMessage(*m_folder, m_peer->handle(), {WM_HOSTCMD, window->handle(), window->handle()}));
        EXPECT_TRUE(m_peer->waitEvent("announced"));
        return window;
    }

    // Sends a command to the peer and returns its result event.
    std::string call(const std::string& json)
    {
        auto result = m_peer->call(json);
        EXPECT_TRUE(result) << json;
        return result.value_or("");
    }

    // Pumps the window until the host has posted WM_HOSTCMD with this code.
    bool waitForCode(Window& window, std::int64_t code)
    {
        for (int round = 0; round < 100; ++round) {
            for (const Message& m : m_received)
                if (m.message == WM_HOSTCMD && m.wParam == 0 && m.lParam == code)
                    return true;
            if (!window.processMessages(10000))
                return false;
        }
        return false;
    }

    void writeGbk(const std::string& name, const std::string& utf8)
    {
        fs::create_directories(m_exchange);
        std::ofstream(m_exchange + "/" + name, std::ios::binary) << platform::text::utf8ToGbk(utf8);
    }
    std::string readFile(const std::string& name)
    {
        std::ifstream in(m_exchange + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    testsupport::TempFolder m_temp;
    std::string m_root;
    std::string m_exchange;
    std::optional<MessageFolder> m_folder;
    std::optional<host_peer::HostPeerProcess> m_peer;
    std::vector<Message> m_received;
};

TEST_F(HostPeerTest, ItsWindowIsFoundByClassAndTitle)
{
    EXPECT_EQ(findWindow(*m_folder, "HostPeer", "Host"), m_peer->handle());
    auto info = windowInfo(*m_folder, m_peer->handle());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->className, "HostPeer");
}

TEST_F(HostPeerTest, StartsAProgramWithItsHandleAndHearsItAnnounce)
{
    std::string started = call(std::string(R"({"cmd": "start", "program": ")") + HOST_PEER_PROBE + "\"}");
    ASSERT_TRUE(hasField(started, "ok", "true")) << started;
    auto announced = m_peer->waitEvent("announced");
    ASSERT_TRUE(announced);
    WindowHandle probe = static_cast<WindowHandle>(*intField(*announced, "handle"));
    EXPECT_EQ(findWindow(*m_folder, "TavrinProbe", "Tavrin"), probe);

    // WM_HOSTHELLO makes the program announce itself once more.
    ASSERT_TRUE(hasField(call(R"({"cmd": "hello"})"), "ok", "true"));
    ASSERT_TRUE(m_peer->waitEvent("announced"));

    std::string closed = call(R"({"cmd": "send", "message": 16})");
    EXPECT_TRUE(hasField(closed, "value", "77")) << closed;
}

TEST_F(HostPeerTest, RecordsPostedAndSentMessagesInOrder)
{
    ASSERT_TRUE(postMessage(*m_folder, m_peer->handle(), {0x401, 1, 2}));
    SendResult sent = sendMessage(*m_folder, m_peer->handle(), {0x402, 3, 4});
    ASSERT_TRUE(sent.result) << sent.result.message();
    std::string all = call(R"({"cmd": "received"})");
    auto first = all.find("\"message\": 1025");
    auto second = all.find("\"message\": 1026");
    ASSERT_NE(first, std::string::npos) << all;
    ASSERT_NE(second, std::string::npos) << all;
    EXPECT_LT(first, second);
    EXPECT_NE(all.find("\"kind\": 1"), std::string::npos) << "the sent one is recorded as sent";
}

TEST_F(HostPeerTest, AnswersARequestFileByItsTable)
{
    auto window = announcedWindow();
    call(R"({"cmd": "answers", "table": {"KJ   007": ["欢迎光临", "第二行"], "DC": ["收到"]}})");

    writeGbk("T3.Txt", "KJ   007\r\n");
    ASSERT_TRUE(postMessage(*m_folder, m_peer->handle(), {WM_HOSTCMD, 0, 3}));
    ASSERT_TRUE(waitForCode(*window, 3));
    EXPECT_EQ(readFile("R3.Txt"), platform::text::utf8ToGbk("KJ   007\r\n欢迎光临\r\n第二行\r\n"));

    // By its code when the whole first line is not in the table.
    writeGbk("T1.Txt", "DC   012\r\n0000001 00001\r\n");
    ASSERT_TRUE(postMessage(*m_folder, m_peer->handle(), {WM_HOSTCMD, 0, 1}));
    ASSERT_TRUE(waitForCode(*window, 1));
    EXPECT_EQ(readFile("R1.Txt"), platform::text::utf8ToGbk("DC   012\r\n收到\r\n"));

    // A request the script has no answer for stays unanswered.
    writeGbk("T2.Txt", "ZDCX 005\r\n");
    ASSERT_TRUE(postMessage(*m_folder, m_peer->handle(), {WM_HOSTCMD, 0, 2}));
    auto request = m_peer->waitLine(
        [](const std::string& l) { return hasField(l, "event", "\"request\"") && hasField(l, "digit", "2"); });
    ASSERT_TRUE(request);
    EXPECT_TRUE(hasField(*request, "answered", "false")) << *request;
    EXPECT_FALSE(fs::exists(m_exchange + "/R2.Txt"));
}

TEST_F(HostPeerTest, DecidesALogInByItsTable)
{
    auto window = announcedWindow();
    call(R"({"cmd": "login", "table": {"12": "ab"}})");
    struct Case {
        const char* request;
        const char* answer;
    };
    const Case cases[] = {{"12   ab\r\n", "1\r\n"}, {"12   xx\r\n", "0\r\n"}, {"13   ab\r\n", "0\r\n"}};
    for (const Case& c : cases) {
        m_received.clear();
        writeGbk("DL.Txt", c.request);
        ASSERT_TRUE(postMessage(*m_folder, m_peer->handle(), {WM_HOSTCMD, 0, 10}));
        ASSERT_TRUE(waitForCode(*window, 10)) << c.request;
        EXPECT_EQ(readFile("DL.Txt"), c.answer) << c.request;
    }
}

TEST_F(HostPeerTest, WritesTheMenuFilesWhenADownloadAsksForThem)
{
    auto window = announcedWindow();
    call(R"({"cmd": "download", "categories": {"2": ["001 宫保鸡丁", "002 鱼香肉丝"], "11": []}})");
    ASSERT_TRUE(postMessage(*m_folder, m_peer->handle(), {WM_HOSTCMD, 0, 11}));
    ASSERT_TRUE(waitForCode(*window, 11));
    EXPECT_EQ(readFile("菜品表.Txt"), platform::text::utf8ToGbk("001 宫保鸡丁\r\n002 鱼香肉丝\r\n"));
    EXPECT_TRUE(fs::exists(m_exchange + "/短信息表.Txt"));
    EXPECT_EQ(readFile("短信息表.Txt"), "");
}

TEST_F(HostPeerTest, WritesHostFilesInGbkWithCrLf)
{
    std::string result = call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com2", "2主机Com3"]})");
    ASSERT_TRUE(hasField(result, "ok", "true")) << result;
    EXPECT_EQ(readFile("基站.Txt"), platform::text::utf8ToGbk("1主机Com2\r\n2主机Com3\r\n"));
    for (const auto& entry : fs::directory_iterator(m_exchange))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "temporary file left";
}

TEST_F(HostPeerTest, TellsAShortMessageAndRefusesAWindowThatIsGone)
{
    auto window = announcedWindow();
    call(R"({"cmd": "write", "name": "DX", "lines": ["001 005 你好"]})");
    ASSERT_TRUE(hasField(call(R"({"cmd": "command", "code": 0})"), "ok", "true"));
    ASSERT_TRUE(waitForCode(*window, 0));
    EXPECT_EQ(readFile("DX.Txt"), platform::text::utf8ToGbk("001 005 你好\r\n"));

    std::string gone = call(R"({"cmd": "post", "message": 1280, "target": 12345})");
    EXPECT_TRUE(hasField(gone, "ok", "false")) << gone;
}

} // namespace
