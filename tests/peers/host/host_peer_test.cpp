// The host peer (host_peer.py) run as a child process and spoken to through
// platform/winmsg, as tavrin will: its window, the program it starts, the files it
// writes and the answers it gives by its script.

#include "platform/text/Gbk.h"
#include "platform/winmsg/Messaging.h"
#include "platform/winmsg/Window.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

using namespace platform::winmsg;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t WM_HOSTCMD = 0x500;

std::optional<long long> intField(const std::string& line, const std::string& key)
{
    std::string needle = "\"" + key + "\": ";
    auto at = line.find(needle);
    if (at == std::string::npos)
        return std::nullopt;
    return std::stoll(line.substr(at + needle.size()));
}

bool hasField(const std::string& line, const std::string& key, const std::string& jsonValue)
{
    return line.find("\"" + key + "\": " + jsonValue) != std::string::npos;
}

// host_peer.py serving commands on its standard input.
class PeerProcess {
public:
    PeerProcess(const std::string& folder, const std::string& exchange)
    {
        int toPeer[2], fromPeer[2];
        EXPECT_EQ(::pipe2(toPeer, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(fromPeer, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toPeer[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromPeer[1], 1);
        std::vector<std::string> args{"python3", HOST_PEER_SCRIPT, "--folder", folder, "--exchange", exchange};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toPeer[0]);
        ::close(fromPeer[1]);
        m_in = toPeer[1];
        m_out = fromPeer[0];
        auto ready = waitLine([](const std::string& l) { return hasField(l, "event", "\"ready\""); });
        EXPECT_TRUE(ready) << "the peer did not start";
        if (ready)
            m_handle = static_cast<WindowHandle>(*intField(*ready, "handle"));
    }
    ~PeerProcess()
    {
        command(R"({"cmd": "quit"})");
        ::close(m_in);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        ::close(m_out);
    }

    WindowHandle handle() const { return m_handle; }

    void command(const std::string& json)
    {
        std::string line = json + "\n";
        EXPECT_EQ(::write(m_in, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    // Sends a command and returns its result event.
    std::string call(const std::string& json)
    {
        command(json);
        auto result = waitLine([](const std::string& l) { return hasField(l, "event", "\"result\""); });
        EXPECT_TRUE(result) << json;
        return result.value_or("");
    }

    // The next event line (from the start of the run) that satisfies accept; lines
    // already seen are searched first, so no event is missed.
    template <typename Accept> std::optional<std::string> waitLine(Accept accept, int timeoutMs = 10000)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (std::size_t i = 0; i < m_lines.size(); ++i) {
                if (accept(m_lines[i])) {
                    std::string line = m_lines[i];
                    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
                    return line;
                }
            }
            auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readMore(static_cast<int>(left.count())))
                return std::nullopt;
        }
    }

    std::vector<std::string> linesOf(const std::string& event) const
    {
        std::vector<std::string> found;
        for (const auto& line : m_lines)
            if (hasField(line, "event", "\"" + event + "\""))
                found.push_back(line);
        return found;
    }

private:
    bool readMore(int timeoutMs)
    {
        pollfd entry{m_out, POLLIN, 0};
        if (::poll(&entry, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
            m_lines.push_back(m_pending.substr(0, end));
            m_pending.erase(0, end + 1);
        }
        return true;
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    WindowHandle m_handle = NoWindow;
    std::string m_pending;
    std::vector<std::string> m_lines;
};

class HostPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/host_peer_test_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_exchange = m_root + "/TXT";
        auto folder = MessageFolder::openAt(m_root + "/msg");
        ASSERT_TRUE(folder);
        m_folder.emplace(*folder);
        m_peer.emplace(folder->path(), m_exchange);
        ASSERT_NE(m_peer->handle(), NoWindow);
    }
    void TearDown() override
    {
        m_peer.reset();
        fs::remove_all(m_root);
    }

    // A window standing in for tavrin's main form, announced to the host.
    std::unique_ptr<Window> announcedWindow()
    {
        auto window = Window::create(*m_folder, "Tapplication", "Tavrin");
        EXPECT_TRUE(window);
        window->setHandler([this](const ReceivedMessage& m) -> std::int64_t {
            m_received.push_back(m.message);
            return 0;
        });
        EXPECT_TRUE(postMessage(*m_folder, m_peer->handle(), {WM_HOSTCMD, window->handle(), window->handle()}));
        EXPECT_TRUE(m_peer->waitLine([](const std::string& l) { return hasField(l, "event", "\"announced\""); }));
        return window;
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

    std::string m_root;
    std::string m_exchange;
    std::optional<MessageFolder> m_folder;
    std::optional<PeerProcess> m_peer;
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
    std::string started = m_peer->call(std::string(R"({"cmd": "start", "program": ")") + HOST_PEER_PROBE + "\"}");
    ASSERT_TRUE(hasField(started, "ok", "true")) << started;
    auto announced = m_peer->waitLine([](const std::string& l) { return hasField(l, "event", "\"announced\""); });
    ASSERT_TRUE(announced);
    WindowHandle probe = static_cast<WindowHandle>(*intField(*announced, "handle"));
    EXPECT_EQ(findWindow(*m_folder, "TavrinProbe", "Tavrin"), probe);

    // WM_HOSTHELLO makes the program announce itself once more.
    ASSERT_TRUE(hasField(m_peer->call(R"({"cmd": "hello"})"), "ok", "true"));
    ASSERT_TRUE(m_peer->waitLine([](const std::string& l) { return hasField(l, "event", "\"announced\""); }));

    std::string closed = m_peer->call(R"({"cmd": "send", "message": 16})");
    EXPECT_TRUE(hasField(closed, "value", "77")) << closed;
}

TEST_F(HostPeerTest, RecordsPostedAndSentMessagesInOrder)
{
    ASSERT_TRUE(postMessage(*m_folder, m_peer->handle(), {0x401, 1, 2}));
    SendResult sent = sendMessage(*m_folder, m_peer->handle(), {0x402, 3, 4});
    ASSERT_TRUE(sent.result) << sent.result.message();
    std::string all = m_peer->call(R"({"cmd": "received"})");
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
    m_peer->call(R"({"cmd": "answers", "table": {"KJ   007": ["欢迎光临", "第二行"], "DC": ["收到"]}})");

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
    m_peer->call(R"({"cmd": "login", "table": {"12": "ab"}})");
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
    m_peer->call(R"({"cmd": "download", "categories": {"2": ["001 宫保鸡丁", "002 鱼香肉丝"], "11": []}})");
    ASSERT_TRUE(postMessage(*m_folder, m_peer->handle(), {WM_HOSTCMD, 0, 11}));
    ASSERT_TRUE(waitForCode(*window, 11));
    EXPECT_EQ(readFile("菜品表.Txt"), platform::text::utf8ToGbk("001 宫保鸡丁\r\n002 鱼香肉丝\r\n"));
    EXPECT_TRUE(fs::exists(m_exchange + "/短信息表.Txt"));
    EXPECT_EQ(readFile("短信息表.Txt"), "");
}

TEST_F(HostPeerTest, WritesHostFilesInGbkWithCrLf)
{
    std::string result = m_peer->call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com2", "2主机Com3"]})");
    ASSERT_TRUE(hasField(result, "ok", "true")) << result;
    EXPECT_EQ(readFile("基站.Txt"), platform::text::utf8ToGbk("1主机Com2\r\n2主机Com3\r\n"));
    for (const auto& entry : fs::directory_iterator(m_exchange))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "temporary file left";
}

TEST_F(HostPeerTest, TellsAShortMessageAndRefusesAWindowThatIsGone)
{
    auto window = announcedWindow();
    m_peer->call(R"({"cmd": "write", "name": "DX", "lines": ["001 005 你好"]})");
    ASSERT_TRUE(hasField(m_peer->call(R"({"cmd": "command", "code": 0})"), "ok", "true"));
    ASSERT_TRUE(waitForCode(*window, 0));
    EXPECT_EQ(readFile("DX.Txt"), platform::text::utf8ToGbk("001 005 你好\r\n"));

    std::string gone = m_peer->call(R"({"cmd": "post", "message": 1280, "target": 12345})");
    EXPECT_TRUE(hasField(gone, "ok", "false")) << gone;
}

} // namespace
