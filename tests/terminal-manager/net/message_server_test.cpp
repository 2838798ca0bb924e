#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/net/MessageClient.h"
#include "terminal-manager/net/MessageFrame.h"
#include "terminal-manager/net/MessageServer.h"
#include "terminal-manager/net/StationNotices.h"

#include "tests/support/ListeningSocket.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace tavrin;

namespace {

// A bound on every wait of these tests: reached only when the code under test is broken.
constexpr int kTestBoundMs = 5000;

std::string frame(std::string_view sender, std::string_view text) { return *EncodeMessage(sender, text); }

// The notices a server handed over, for a test to wait on.
class Inbox {
public:
    void add(const NetMessage& message)
    {
        std::lock_guard lock(m_mutex);
        m_messages.push_back(message);
        m_changed.notify_all();
    }
    std::vector<NetMessage> waitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(kTestBoundMs), [&] { return m_messages.size() >= count; });
        return m_messages;
    }
    std::size_t size()
    {
        std::lock_guard lock(m_mutex);
        return m_messages.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<NetMessage> m_messages;
};

// A raw loopback connection for traffic no well-behaved client sends.
class RawConnection {
public:
    // From a loopback address of its own (every 127.x.y.z is this machine's).
    explicit RawConnection(std::uint16_t port, const char* from = "127.0.0.1")
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    void write(std::string_view bytes) { ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // What the server sent before it closed, or nullopt when it kept the connection
    // open for the whole bound.
    std::optional<std::string> readUntilClosed(int boundMs = kTestBoundMs)
    {
        std::string got;
        for (;;) {
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, boundMs) <= 0)
                return std::nullopt;
            char buffer[64];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return got;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int m_fd;
    bool m_connected = false;
};

TEST(MessageFrame, ParsesWholeSplitAndRefusesOverlongText)
{
    const std::string valid = frame("A", "003");
    EXPECT_EQ(valid,
        std::string("\x01"
                    "A\x00\x03"
                    "003",
            7));

    struct Case {
        const char* rule;
        std::vector<std::string> pieces;
        MessageFrameParser::State state;
        const char* text = "003"; // of a complete notice from "A"
    };
    const std::string longHeader("\x00\x10\x01", 3); // no sender, L = 4097
    const Case cases[] = {
        {"whole frame at once", {valid}, MessageFrameParser::State::Complete},
        {"byte by byte", {"\x01", "A", std::string(1, '\0'), "\x03", "0", "0", "3"},
            MessageFrameParser::State::Complete},
        {"bytes after the notice are ignored", {valid + "garbage"}, MessageFrameParser::State::Complete},
        {"half a header",
            {"\x05"
             "AB"},
            MessageFrameParser::State::Incomplete},
        {"text one short", {valid.substr(0, valid.size() - 1)}, MessageFrameParser::State::Incomplete},
        {"L over 4096 refused before its text", {longHeader}, MessageFrameParser::State::Invalid},
        {"4096 accepted", {frame("", std::string(kMaxMessageText, 'x'))}, MessageFrameParser::State::Complete, nullptr},
    };
    for (const Case& c : cases) {
        MessageFrameParser parser;
        for (const std::string& piece : c.pieces)
            parser.feed(piece);
        EXPECT_EQ(parser.state(), c.state) << c.rule;
        if (c.state == MessageFrameParser::State::Complete && c.text) {
            EXPECT_EQ(parser.message().Sender, "A") << c.rule;
            EXPECT_EQ(parser.message().Text, c.text) << c.rule;
        }
    }
    EXPECT_FALSE(EncodeMessage("", std::string(kMaxMessageText + 1, 'x')));
    EXPECT_FALSE(EncodeMessage(std::string(256, 'a'), ""));
}

class StationNoticeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setProgramPath(m_folder.path() + "/tavrin");
        // Com1 holds terminal 5 twice; Com2 once, behind another terminal.
        std::vector<TMComDcj> ports(2);
        ports[0].PortName = "Com1";
        ports[0].Terminals = {terminal("005"), terminal("005"), terminal("007")};
        ports[1].PortName = "Com2";
        ports[1].Terminals = {terminal("003"), terminal("005")};
        m_table.ReplacePorts(std::move(ports));
    }
    void TearDown() override
    {
        setProgramPath("");
        ::unsetenv("TAVRIN_MESSAGE_PORT");
    }
    static TDcjXx terminal(const char* no)
    {
        TDcjXx t;
        t.No = no;
        return t;
    }
    std::vector<int> counts()
    {
        std::vector<int> all;
        for (const TerminalTable::PortRecordCopy& port : m_table.CopyPortRecords())
            for (const TDcjXx& t : port.Terminals)
                all.push_back(t.QueuedCount);
        return all;
    }

    testsupport::TempFolder m_folder;
    TerminalTable m_table;
};

TEST_F(StationNoticeTest, RaisesTheFirstTerminalOfEachPortWithTheNumber)
{
    struct Case {
        const char* text;
        std::vector<int> counts; // Com1 005 005 007, Com2 003 005
    };
    const Case cases[] = {
        {"005", {1, 0, 0, 0, 1}}, {"5", {1, 0, 0, 0, 1}}, {"5.0", {1, 0, 0, 0, 1}}, {"005hello", {1, 0, 0, 0, 1}},
        {"7", {0, 0, 1, 0, 0}}, {"abc", {0, 0, 0, 0, 0}}, {"1.5", {0, 0, 0, 0, 0}}, {"", {0, 0, 0, 0, 0}},
        {"999", {0, 0, 0, 0, 0}}, {"0050", {1, 0, 0, 0, 1}}, // only three characters count
    };
    for (const Case& c : cases) {
        SetUp();
        MsgServMSG(m_table, "A", c.text);
        EXPECT_EQ(counts(), c.counts) << '"' << c.text << '"';
    }
    SetUp();
    MsgServMSG(m_table, "A", "005");
    MsgServMSG(m_table, "someone", "005");
    EXPECT_EQ(counts(), (std::vector<int>{2, 0, 0, 0, 2}));
}

TEST_F(StationNoticeTest, NotifyStationComputerDeliversSenderAAndTheText)
{
    Inbox inbox;
    MessageServer server([&](const NetMessage& m) { inbox.add(m); });
    ASSERT_TRUE(server.start(0, MessageServer::Scope::LoopbackOnly)) << server.errorString();
    ::setenv("TAVRIN_MESSAGE_PORT", std::to_string(server.port()).c_str(), 1);
    EXPECT_EQ(StationMessagePort(), server.port());

    EXPECT_TRUE(NotifyStationComputer("127.0.0.1", "003"));
    const std::vector<NetMessage> got = inbox.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Sender, "A");
    EXPECT_EQ(got[0].Text, "003");

    // A port nobody listens on: false, and the log says why.
    server.stop();
    EXPECT_FALSE(NotifyStationComputer("127.0.0.1", "003"));
    EXPECT_NE(testsupport::readFile(logFilePath()).find("NotifyStationComputer"), std::string::npos);
}

TEST_F(StationNoticeTest, NotifyStationComputerGivesUpOnASilentServerAtItsTimeLimit)
{
    // Connections are taken into the backlog and never answered.
    testsupport::ListeningSocket silent;
    ASSERT_NE(silent.port(), 0);
    ::setenv("TAVRIN_MESSAGE_PORT", std::to_string(silent.port()).c_str(), 1);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(NotifyStationComputer("127.0.0.1", "003"));
    const double waitedMs
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // It waited for the answer, and not for ever: a bound, not a measurement.
    EXPECT_GE(waitedMs, kStationMessageTimeLimitMs - 50);
    EXPECT_LT(waitedMs, kStationMessageTimeLimitMs + kTestBoundMs);
}

TEST_F(StationNoticeTest, PortSettingTakesOnlyAPortNumber)
{
    for (const char* bad : {"", "0", "65536", "12ab", "-1"}) {
        ::setenv("TAVRIN_MESSAGE_PORT", bad, 1);
        EXPECT_EQ(StationMessagePort(), kStationMessagePort) << bad;
    }
    ::setenv("TAVRIN_MESSAGE_PORT", "16701", 1);
    EXPECT_EQ(StationMessagePort(), 16701);
}

TEST_F(StationNoticeTest, ConcurrentNoticesAreAllCounted)
{
    MessageServer server([this](const NetMessage& m) { MsgServMSG(m_table, m.Sender, m.Text); });
    ASSERT_TRUE(server.start(0, MessageServer::Scope::LoopbackOnly)) << server.errorString();
    constexpr int kClients = 8;
    constexpr int kEach = 50;
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&] {
            MessageClient client(server.port(), kTestBoundMs);
            client.Host = "127.0.0.1";
            client.FromName = "A";
            for (int i = 0; i < kEach; ++i)
                answered += client.send("007") ? 1 : 0;
        });
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(answered.load(), kClients * kEach);
    EXPECT_EQ(counts()[2], kClients * kEach);
}

TEST(MessageServer, HostileTrafficGetsNoAnswerAndReachesNoHandler)
{
    Inbox inbox;
    MessageServer server([&](const NetMessage& m) { inbox.add(m); }, 300);
    ASSERT_TRUE(server.start(0, MessageServer::Scope::LoopbackOnly)) << server.errorString();

    RawConnection overlong(server.port());
    overlong.write(std::string("\x00\x10\x01", 3) + std::string(1 << 16, 'x'));
    EXPECT_EQ(overlong.readUntilClosed(), std::optional<std::string>(""));

    RawConnection shortOne(server.port());
    shortOne.write(frame("A", "005").substr(0, 5));
    // Nothing more comes on these two: the time limit closes them.
    RawConnection stalled(server.port());
    stalled.write("\x01");

    // A stalled connection delays nobody else.
    MessageClient client(server.port(), kTestBoundMs);
    client.Host = "127.0.0.1";
    client.FromName = "B";
    EXPECT_TRUE(client.send("005")) << client.errorString();

    EXPECT_EQ(shortOne.readUntilClosed(), std::optional<std::string>(""));
    EXPECT_EQ(stalled.readUntilClosed(), std::optional<std::string>(""));
    const std::vector<NetMessage> got = inbox.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Sender, "B");
    EXPECT_EQ(server.handledCount(), 1u);

    // A valid notice on a raw connection gets exactly "OK".
    RawConnection valid(server.port());
    valid.write(frame("C", "1"));
    EXPECT_EQ(valid.readUntilClosed(), std::optional<std::string>("OK"));
}

// Limits no test reaches, so only the rules of admission close a connection.
constexpr double kUnreachedLimitMs = 60000;

std::string loopbackAddress(int n) { return "127.0.0." + std::to_string(n); }

TEST(MessageServer, AFullAddressGivesUpItsOldestConnectionAndOthersAreServed)
{
    MessageServer server([](const NetMessage&) {}, kUnreachedLimitMs, kUnreachedLimitMs);
    ASSERT_TRUE(server.start(0, MessageServer::Scope::LoopbackOnly)) << server.errorString();
    std::vector<std::unique_ptr<RawConnection>> held;
    for (std::size_t i = 0; i < MessageServer::kMaxConnectionsPerAddress; ++i) {
        held.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.2"));
        ASSERT_TRUE(held.back()->connected());
    }
    // Another address is not held up by the full one.
    RawConnection other(server.port(), "127.0.0.3");
    other.write(frame("A", "1"));
    EXPECT_EQ(other.readUntilClosed(), std::optional<std::string>("OK"));

    // One more from the full address takes the slot of its oldest.
    RawConnection newest(server.port(), "127.0.0.2");
    ASSERT_TRUE(newest.connected());
    EXPECT_EQ(held.front()->readUntilClosed(), std::optional<std::string>("")) << "the oldest is closed, unanswered";
    EXPECT_FALSE(held[1]->readUntilClosed(100)) << "the others stay open";
    newest.write(frame("A", "2"));
    EXPECT_EQ(newest.readUntilClosed(), std::optional<std::string>("OK")) << "the newest was admitted";
    EXPECT_EQ(server.handledCount(), 2u);
}

TEST(MessageServer, AllSlotsTakenGiveUpTheOldestConnection)
{
    MessageServer server([](const NetMessage&) {}, kUnreachedLimitMs, kUnreachedLimitMs);
    ASSERT_TRUE(server.start(0, MessageServer::Scope::LoopbackOnly)) << server.errorString();
    // Every slot, from as many addresses as it takes to fill them within each one's cap.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (std::size_t i = 0; i < MessageServer::kMaxConnections; ++i) {
        const int address = 2 + static_cast<int>(i / MessageServer::kMaxConnectionsPerAddress);
        held.push_back(std::make_unique<RawConnection>(server.port(), loopbackAddress(address).c_str()));
        ASSERT_TRUE(held.back()->connected());
    }
    // A sender that connects first and sends after gets a slot all the same.
    RawConnection late(server.port(), "127.0.0.250");
    ASSERT_TRUE(late.connected());
    EXPECT_EQ(held.front()->readUntilClosed(), std::optional<std::string>("")) << "the oldest is closed, unanswered";
    EXPECT_FALSE(held.back()->readUntilClosed(100)) << "the newer ones stay open";
    late.write(frame("A", "1"));
    EXPECT_EQ(late.readUntilClosed(), std::optional<std::string>("OK"));
}

TEST(MessageServer, TheFirstByteHasAShorterLimitThanTheWholeNotice)
{
    Inbox inbox;
    MessageServer server([&](const NetMessage& m) { inbox.add(m); }, 3000, 100);
    ASSERT_TRUE(server.start(0, MessageServer::Scope::LoopbackOnly)) << server.errorString();
    const std::string notice = frame("A", "005");
    RawConnection silent(server.port());
    RawConnection started(server.port());
    started.write(notice.substr(0, 1));

    EXPECT_EQ(silent.readUntilClosed(), std::optional<std::string>("")) << "nothing sent: closed unanswered";
    // The silent one went at the first byte's limit; the one that began its notice
    // has the whole notice's limit, so it is open still and may finish.
    EXPECT_FALSE(started.readUntilClosed(0)) << "a begun notice is not held to the first byte's limit";
    started.write(notice.substr(1));
    EXPECT_EQ(started.readUntilClosed(), std::optional<std::string>("OK"));
    ASSERT_EQ(inbox.waitFor(1).size(), 1u);
    EXPECT_EQ(inbox.waitFor(1)[0].Text, "005");
}

// How often `text` stands in tavrin's log.
std::size_t logCount(const std::string& text)
{
    const std::string log = testsupport::readFile(logFilePath());
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

// Polls `test` until it holds, for at most the tests' bound.
template <typename Test> bool eventually(Test test)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTestBoundMs);
    while (!test()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A port another program holds at start is tried again, quietly, until it is free,
// and then serves notices; a stop while it is still taken ends the tries at once.
TEST(MessageServer, APortTakenAtStartIsOpenedOnceItIsFreed)
{
    testsupport::TempFolder folder;
    setProgramPath(folder.path() + "/tavrin");
    Inbox inbox;
    MessageServer server([&inbox](const NetMessage& message) { inbox.add(message); });
    auto holder = std::make_unique<MessageServer>([](const NetMessage&) {});
    ASSERT_TRUE(holder->start(0, MessageServer::Scope::LoopbackOnly));
    const std::uint16_t port = holder->port();
    constexpr double kRetryMs = 10;
    ASSERT_TRUE(server.startRetrying(port, MessageServer::Scope::LoopbackOnly, kRetryMs));
    EXPECT_TRUE(server.isRunning());
    ASSERT_TRUE(eventually([] { return logCount("message server not started") > 0; }));
    // Several tries more, none of them logged.
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(10 * kRetryMs)));
    EXPECT_FALSE(server.isListening());
    EXPECT_EQ(logCount("message server not started"), 1u);
    EXPECT_EQ(logCount("Address already in use"), 1u);

    holder.reset();
    ASSERT_TRUE(eventually([&server] { return server.isListening(); }));
    EXPECT_EQ(server.port(), port);
    RawConnection sender(port);
    ASSERT_TRUE(sender.connected());
    sender.write(frame("A", "005"));
    EXPECT_EQ(sender.readUntilClosed(), std::optional<std::string>("OK"));
    ASSERT_EQ(inbox.waitFor(1).size(), 1u);
    EXPECT_EQ(logCount("at last"), 1u);

    // Held again for a server whose next try is a minute away: stop() does not wait.
    MessageServer waiting([](const NetMessage&) {});
    ASSERT_TRUE(waiting.startRetrying(port, MessageServer::Scope::LoopbackOnly, 60000));
    waiting.stop();
    EXPECT_FALSE(waiting.isRunning());
    EXPECT_FALSE(waiting.isListening());
    setProgramPath("");
}

// A free port listens as soon as startRetrying() returns, not once the server thread
// has run: a notice sent at once is answered, and nothing is logged.
TEST(MessageServer, AFreePortListensWhenStartRetryingReturns)
{
    testsupport::TempFolder folder;
    setProgramPath(folder.path() + "/tavrin");
    const std::uint16_t port = testsupport::freePortForAProgram();
    ASSERT_NE(port, 0);
    for (int round = 0; round < 20; ++round) {
        MessageServer server([](const NetMessage&) {});
        ASSERT_TRUE(server.startRetrying(port, MessageServer::Scope::LoopbackOnly));
        ASSERT_TRUE(server.isListening()) << "round " << round;
        EXPECT_EQ(server.port(), port);
        RawConnection sender(port);
        ASSERT_TRUE(sender.connected()) << "round " << round;
        sender.write(frame("A", "005"));
        EXPECT_EQ(sender.readUntilClosed(), std::optional<std::string>("OK"));
    }
    EXPECT_EQ(logCount("message server"), 0u);
    setProgramPath("");
}

TEST(MessageServer, TakenPortIsReportedAndStopJoins)
{
    MessageServer first([](const NetMessage&) {});
    ASSERT_TRUE(first.start(0, MessageServer::Scope::LoopbackOnly));
    MessageServer second([](const NetMessage&) {});
    EXPECT_FALSE(second.start(first.port(), MessageServer::Scope::LoopbackOnly));
    EXPECT_NE(second.errorString().find(std::to_string(first.port())), std::string::npos) << second.errorString();
    EXPECT_FALSE(second.isRunning());
    first.stop();
    EXPECT_FALSE(first.isRunning());
    first.stop();
}

} // namespace
