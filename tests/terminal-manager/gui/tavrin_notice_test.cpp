// tavrin's own set-up (runTavrin, what main calls) with the test host and a base
// station on a pty: two network notices to the program's message server give the
// terminal two waiting messages and make its polls say that a message waits; its
// idle answer finds no message queued, so the count goes back to 0 and nothing is
// sent. Garbage on the port harms nothing. A notice port that another program holds
// at start is opened once it is freed.

#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <QApplication>

#include <gtest/gtest.h>

#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/net/StationNotices.h"
#include "tests/peers/basestation/BaseStationPeer.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/support/ListeningSocket.h"
#include "tests/support/TempFolder.h"
#include "tests/terminal-manager/gui/TavrinRun.h"

namespace {

using tavrintest::closeMainForm;

// A port free at the moment, for the program's message server.
std::uint16_t freePort() { return testsupport::freePortForAProgram(); }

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
    const std::vector<tavrin::TerminalTable::PortRecordCopy> ports = table->CopyPortRecords();
    if (ports.empty())
        return -1;
    for (const tavrin::TDcjXx& terminal : ports[0].Terminals)
        if (terminal.No == number)
            return terminal.QueuedCount;
    return -1;
}

// How often `text` stands in the program's log.
std::size_t logCount(const std::string& text)
{
    const std::string log = testsupport::readFile(tavrin::logFilePath());
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

// Waits until `test` holds, for at most 20 s.
template <typename Test> bool within20s(Test test)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!test()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// One run of the program on its own notice port, with the test host and one station
// on Com1 on a pty, terminals 3 and 5; terminal 5 stays silent, so a waiting message
// stays counted. setUp() writes the host's lists and the port map.
struct StationRun {
    StationRun(const char* stem, std::uint16_t port)
        : dir(stem)
        , host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange())
    {
        ::setenv("TAVRIN_MESSAGE_PORT", std::to_string(port).c_str(), 1);
    }
    ~StationRun() { ::unsetenv("TAVRIN_MESSAGE_PORT"); }
    void setUp()
    {
        ASSERT_NE(host.handle(), 0);
        ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com1"]})"));
        ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "点菜机", "lines": ["003 大厅 1", "005 大厅 1"]})"));
        ASSERT_TRUE(station.writePortMap(dir.path().string(), "Com1"));
        station.setTerminal(3, {});
        station.setTerminal(5, {});
        station.setMode(5, peers::TerminalMode::Silent);
    }

    tavrintest::ProgramFolder dir;
    host_peer::HostPeerProcess host;
    peers::BaseStationPeer station;
};

} // namespace

TEST(TavrinProgram, NetworkNoticeRaisesTheTerminalsWaitingMessage)
{
    const std::uint16_t port = freePort();
    ASSERT_NE(port, 0);
    StationRun run("tavrin_notice", port);
    // Terminal 5 stays silent until the test has seen its count.
    run.setUp();
    if (::testing::Test::HasFatalFailure())
        return;
    {
        host_peer::HostPeerProcess& host = run.host;
        peers::BaseStationPeer& station = run.station;
        tavrintest::ProgramFolder& dir = run.dir;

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
}

// Another program holds the notice port when tavrin starts and lets it go 3 s later:
// tavrin has logged the port once, opens it then, and answers the notices sent after.
TEST(TavrinProgram, NoticePortTakenAtStartServesOnceItIsFreed)
{
    // Below the ephemeral range: once freed, the port stays free for tavrin alone.
    auto holder = std::make_unique<testsupport::ListeningSocket>(
        testsupport::ListeningSocket::Scope::Loopback, testsupport::ListeningSocket::Port::BelowTheEphemeralRange);
    const std::uint16_t port = holder->port();
    ASSERT_NE(port, 0);
    StationRun run("tavrin_notice_port", port);
    run.setUp();
    if (::testing::Test::HasFatalFailure())
        return;
    {
        host_peer::HostPeerProcess& host = run.host;
        peers::BaseStationPeer& station = run.station;

        bool refusalLogged = false;
        bool answered = false;
        int count = -1;
        std::thread driver([&] {
            if (!host.waitEvent("announced", 20000) || !within20s([&station] { return !station.frames().empty(); })) {
                closeMainForm();
                return;
            }
            refusalLogged = within20s([] { return logCount("message server not started") > 0; });
            std::this_thread::sleep_for(std::chrono::seconds(3));
            holder.reset();
            // One notice once tavrin says it listens: a sender that failed meanwhile
            // would log too, and a log entry of the same second takes the other's place.
            if (within20s([] { return logCount("at last") > 0; }))
                answered = tavrin::NotifyStationComputer("127.0.0.1", "005");
            count = queuedCount("005");
            closeMainForm();
        });
        int status = run.dir.run(host.handle());
        driver.join();
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(refusalLogged);
        EXPECT_TRUE(answered);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(logCount("message server not started"), 1u);
        EXPECT_EQ(logCount("Address already in use"), 1u);
        EXPECT_EQ(logCount("message server listening on port " + std::to_string(port) + " at last"), 1u);
    }
}
