// HostLogin against the test host (host_peer.py) in a process of its own, on the
// real clock and the real message layer: the request reaches the host as tavrin
// writes it, and each way the host can answer, line by line, decides the log-in.

#include "platform/clock/Clock.h"
#include "platform/winmsg/Messaging.h"
#include "platform/winmsg/Window.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/login/HostLogin.h"
#include "terminal-manager/relay/HostNotifier.h"
#include "terminal-manager/relay/TxtLists.h"

#include "tests/peers/host/HostPeerProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

using namespace tavrin;
namespace winmsg = platform::winmsg;

namespace {

class HostLoginPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setProgramPath(m_folder.path() + "/tavrin");
        InitTxtFolder();
        std::filesystem::create_directories(TxtFolder);
        auto folder = winmsg::MessageFolder::openAt(m_folder.path() + "/msg");
        ASSERT_TRUE(folder);
        m_messages.emplace(*folder);
        m_peer.emplace(HOST_PEER_SCRIPT, folder->path(), TxtFolder);
        ASSERT_NE(m_peer->handle(), winmsg::NoWindow);
        // tavrin's main form, announced to the host; the host's code 10 is its WM_LOGINREPLY.
        m_window = winmsg::Window::create(*m_messages, "TMainFrm", "Tavrin");
        ASSERT_TRUE(m_window);
        m_window->setHandler([this](const winmsg::ReceivedMessage& m) -> std::int64_t {
            if (m.message.message == WM_HOSTCMD && m.message.lParam == kLoginRequestCode && m_running)
                m_running->answerArrived();
            return 0;
        });
        ASSERT_TRUE(
            winmsg::postMessage(*m_messages, m_peer->handle(), {WM_HOSTCMD, m_window->handle(), m_window->handle()}));
        ASSERT_TRUE(m_peer->waitEvent("announced"));
    }
    void TearDown() override
    {
        m_window.reset();
        m_peer.reset();
        setProgramPath("");
    }

    HostLogin login()
    {
        return HostLogin(platform::clock::systemClock(), [this] {
            return static_cast<bool>(
                winmsg::postMessage(*m_messages, m_peer->handle(), {WM_HOSTCMD, 0, kLoginRequestCode}));
        });
    }
    // One log-in as the dialog runs it: the window's messages are taken until it is
    // decided, and the host's code 10 goes to this exchange.
    LoginResult run(HostLogin& hostLogin, std::string_view operatorText, std::string_view password)
    {
        m_running = &hostLogin;
        LoginResult result = hostLogin.start(operatorText, password);
        while (result == LoginResult::Waiting) {
            const double left = hostLogin.deadlineMs() - platform::clock::systemClock().nowMs();
            if (left > 0)
                m_window->processMessages(static_cast<int>(std::ceil(left)));
            result = hostLogin.check();
        }
        m_running = nullptr;
        return result;
    }

    testsupport::TempFolder m_folder{"host-login-peer"};
    std::optional<winmsg::MessageFolder> m_messages;
    std::optional<host_peer::HostPeerProcess> m_peer;
    std::unique_ptr<winmsg::Window> m_window;
    HostLogin* m_running = nullptr;
};

TEST_F(HostLoginPeerTest, EachAnswerOfTheHostDecidesTheLogIn)
{
    struct Case {
        const char* script; // the peer's login command
        LoginResult result;
    };
    const Case cases[] = {
        {R"({"cmd": "login", "table": {"12": "ab"}})", LoginResult::Accepted},
        {R"({"cmd": "login", "table": {"12": "xy"}})", LoginResult::Refused},
        {R"({"cmd": "login", "raw": "1"})", LoginResult::Accepted},
        {R"({"cmd": "login", "raw": "1\r\n"})", LoginResult::Accepted},
        {R"({"cmd": "login", "raw": " 1\r\n"})", LoginResult::Refused},
        {R"({"cmd": "login", "raw": "1 \r\n"})", LoginResult::Refused},
        {R"({"cmd": "login", "raw": "0\r\n"})", LoginResult::Refused},
        {R"({"cmd": "login", "raw": ""})", LoginResult::Refused},
        {R"({"cmd": "login", "raw": "\r\n1\r\n"})", LoginResult::Refused},
        {R"({"cmd": "login", "file": "missing"})", LoginResult::Refused},
        {R"({"cmd": "login", "file": "keep"})", LoginResult::Refused},
        // Late by a fraction of the wait: the loop keeps taking messages meanwhile.
        {R"({"cmd": "login", "raw": "1\r\n", "delay": 0.3})", LoginResult::Accepted},
    };
    for (const Case& c : cases) {
        auto result = m_peer->call(c.script);
        ASSERT_TRUE(result && host_peer::hasField(*result, "ok", "true")) << c.script;
        HostLogin hostLogin = login();
        EXPECT_EQ(run(hostLogin, "12", "ab"), c.result) << c.script;
        EXPECT_EQ(hostLogin.answer(), c.result == LoginResult::Accepted ? "1" : "0") << c.script;
        auto event = m_peer->waitEvent("login");
        ASSERT_TRUE(event) << c.script;
        EXPECT_TRUE(host_peer::hasField(*event, "operator", "\"12\"")) << *event;
        EXPECT_EQ(event->find("\"ab\""), std::string::npos) << "the password reached the host's log: " << *event;
    }
}

} // namespace
