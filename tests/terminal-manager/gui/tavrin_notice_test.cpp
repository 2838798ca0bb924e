// tavrin's own set-up (runTavrin, what main calls) with the test host and a base
// station on a pty: a network notice to the program's message server makes its
// next poll of the terminal say that a message waits, and garbage on the port
// harms nothing.

#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <QApplication>

#include <gtest/gtest.h>

#include "BaseStationPeer.h"
#include "HostPeerProcess.h"
#include "MessageServer.h"
#include "ProgramLocation.h"
#include "StationNotices.h"
#include "TempFolder.h"
#include "gui/TMainFrm.h"
#include "gui/TavrinProgram.h"

namespace {

namespace fs = std::filesystem;

// A port free at the moment, for the program's message server.
std::uint16_t freePort()
{
    tavrin::MessageServer probe([](const tavrin::NetMessage&) {});
    if (!probe.start(0, tavrin::MessageServer::Scope::LoopbackOnly))
        return 0;
    return probe.port();
}

void sendGarbage(std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string junk("\x00\xFF\xFF", 3);
        ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
    }
    ::close(fd);
}

void closeMainForm()
{
    QCoreApplication* app = QCoreApplication::instance();
    QMetaObject::invokeMethod(
        app,
        [] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<tavrin::gui::TMainFrm*>(widget))
                    form->close();
        },
        Qt::BlockingQueuedConnection);
}

} // namespace

TEST(TavrinProgram, NetworkNoticeRaisesTheTerminalsWaitingMessage)
{
    testsupport::TempFolder temp("tavrin_notice");
    const fs::path dir = temp.path();
    fs::create_directories(dir / "TXT");
    fs::create_directories(dir / "msg");
    fs::permissions(dir / "msg", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("WINMSG_DIR", (dir / "msg").c_str(), 1);
    ::setenv("NAMED_EVENT_DIR", (dir / "events").c_str(), 1);
    const std::uint16_t port = freePort();
    ASSERT_NE(port, 0);
    ::setenv("TAVRIN_MESSAGE_PORT", std::to_string(port).c_str(), 1);
    tavrin::setProgramPath((dir / "tavrin").string());
    {
        host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, (dir / "msg").string(), (dir / "TXT").string());
        ASSERT_NE(host.handle(), 0);
        ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com1"]})"));
        ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "点菜机", "lines": ["003 大厅 1"]})"));
        peers::BaseStationPeer station;
        ASSERT_TRUE(station.writePortMap(dir.string(), "Com1"));
        station.setTerminal(3, {});

        bool notified = false;
        bool polledWithMessage = false;
        std::thread driver([&] {
            if (!host.waitEvent("announced", 20000)) {
                closeMainForm();
                return;
            }
            // The host hears of tavrin before its lists are loaded; a notice before the
            // first poll would find no terminal to raise.
            auto pollingBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (station.frames().empty() && std::chrono::steady_clock::now() < pollingBy)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            sendGarbage(port);
            notified = tavrin::NotifyStationComputer("127.0.0.1", "003");
            const std::string messagePoll = peers::bareFrame(3, 0x03); // 00 03 FC 03 FC FF
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (notified && !polledWithMessage && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                for (const std::string& frame : station.frames())
                    polledWithMessage = polledWithMessage || frame == messagePoll;
            }
            closeMainForm();
        });
        std::string program = (dir / "tavrin").string();
        std::string handle = std::to_string(host.handle());
        char* argv[] = {program.data(), handle.data(), nullptr};
        int status = tavrin::gui::runTavrin(2, argv);
        driver.join();
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(notified);
        EXPECT_TRUE(polledWithMessage);
    }
    ::unsetenv("TAVRIN_MESSAGE_PORT");
    tavrin::setProgramPath("");
}
