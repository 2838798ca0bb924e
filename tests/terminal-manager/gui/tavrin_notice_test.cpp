// tavrin's own set-up (runTavrin, what main calls) with the test host and a base
// station on a pty: two network notices to the program's message server give the
// terminal two waiting messages and make its polls say that a message waits; its
// idle answer finds no message queued, so the count goes back to 0 and nothing is
// sent. Garbage on the port harms nothing.

#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <QApplication>

#include <gtest/gtest.h>

#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/net/MessageServer.h"
#include "terminal-manager/net/StationNotices.h"
#include "tests/peers/basestation/BaseStationPeer.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/terminal-manager/gui/TavrinRun.h"

namespace {

using tavrintest::closeMainForm;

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

// The program's terminal table, as its main form holds it; null without the form.
tavrin::TerminalTable* programTable()
{
    tavrin::TerminalTable* table = nullptr;
    tavrintest::onMainThread([&table] {
        if (auto* form = tavrintest::topLevel<tavrin::gui::TMainFrm>())
            table = &form->table();
    });
    return table;
}

// QueuedCount of the first terminal with that number on the first port of the
// program's table.
int queuedCount(const char* number)
{
    tavrin::TerminalTable* table = programTable();
    if (!table)
        return -1;
    const std::vector<tavrin::TMComDcj> ports = table->CopyPorts();
    if (ports.empty())
        return -1;
    for (const tavrin::TDcjXx& terminal : ports[0].Terminals)
        if (terminal.No == number)
            return terminal.QueuedCount;
    return -1;
}

} // namespace

TEST(TavrinProgram, NetworkNoticeRaisesTheTerminalsWaitingMessage)
{
    tavrintest::ProgramFolder dir("tavrin_notice");
    const std::uint16_t port = freePort();
    ASSERT_NE(port, 0);
    ::setenv("TAVRIN_MESSAGE_PORT", std::to_string(port).c_str(), 1);
    {
        host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange());
        ASSERT_NE(host.handle(), 0);
        ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com1"]})"));
        ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "点菜机", "lines": ["003 大厅 1", "005 大厅 1"]})"));
        peers::BaseStationPeer station;
        ASSERT_TRUE(station.writePortMap(dir.path().string(), "Com1"));
        station.setTerminal(3, {});
        // Terminal 5 stays silent until the test has seen its count.
        station.setTerminal(5, {});
        station.setMode(5, peers::TerminalMode::Silent);

        bool notified = false;
        int countAfterTwo = -1;
        bool polledWithMessage = false;
        int countAfterIdleAnswer = -1;
        std::vector<std::string> afterwards; // what terminal 5 got once it answered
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
            notified
                = tavrin::NotifyStationComputer("127.0.0.1", "005") && tavrin::NotifyStationComputer("127.0.0.1", "5");
            const std::string messagePoll = peers::bareFrame(5, 0x03); // 00 05 FA 03 FC FF
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (notified && !polledWithMessage && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                for (const std::string& frame : station.frames())
                    polledWithMessage = polledWithMessage || frame == messagePoll;
            }
            countAfterTwo = queuedCount("005");
            // Now the idle answer to the message-waiting poll: no message is queued,
            // so the count goes back to 0 and nothing is sent.
            const std::size_t seen = station.frames().size();
            station.setMode(5, peers::TerminalMode::Answer);
            while (queuedCount("005") != 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            countAfterIdleAnswer = queuedCount("005");
            // Two more plain polls of terminal 5 show what followed the idle answer.
            while (std::chrono::steady_clock::now() < deadline) {
                const std::vector<std::string> frames = station.frames();
                afterwards.clear();
                for (std::size_t i = seen; i < frames.size(); ++i)
                    if (frames[i].size() > 1 && static_cast<unsigned char>(frames[i][1]) == 5)
                        afterwards.push_back(frames[i]);
                if (std::count(afterwards.begin(), afterwards.end(), peers::pollFrame(5)) >= 2)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            closeMainForm();
        });
        int status = dir.run(host.handle());
        driver.join();
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(notified);
        EXPECT_TRUE(polledWithMessage);
        EXPECT_EQ(countAfterTwo, 2);
        EXPECT_EQ(countAfterIdleAnswer, 0);
        ASSERT_GE(std::count(afterwards.begin(), afterwards.end(), peers::pollFrame(5)), 2);
        for (const std::string& frame : afterwards)
            EXPECT_TRUE(frame == peers::pollFrame(5) || frame == peers::bareFrame(5, 0x03))
                << "sent to terminal 5: " << peers::hex(frame);
    }
    ::unsetenv("TAVRIN_MESSAGE_PORT");
}
