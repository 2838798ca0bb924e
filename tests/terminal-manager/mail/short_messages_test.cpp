// Sending short messages from this computer: what is stored, who is told and in
// which order, and what a failure leaves; the notices go to a loopback server.

#include "terminal-manager/mail/ShortMessages.h"
#include "terminal-manager/net/MessageClient.h"
#include "terminal-manager/net/MessageServer.h"
#include "terminal-manager/net/StationNotices.h"

#include "tests/terminal-manager/mail/FakeMessageDatabase.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

using namespace tavrin;
using mailtest::FakeMessageDatabase;

namespace {

constexpr int kTestBoundMs = 5000;

// A loopback notice server standing in for a station's computer.
class StationComputer {
public:
    StationComputer()
        : m_server([this](const NetMessage& message) {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(message);
            m_changed.notify_all();
        })
    {
        EXPECT_TRUE(m_server.start(0, MessageServer::Scope::LoopbackOnly)) << m_server.errorString();
    }
    std::uint16_t port() const { return m_server.port(); }
    std::vector<NetMessage> waitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(kTestBoundMs), [&] { return m_messages.size() >= count; });
        return m_messages;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<NetMessage> m_messages;
    MessageServer m_server;
};

struct Notice {
    std::string computer;
    std::string text;
    bool operator==(const Notice&) const = default;
};

} // namespace

TEST(SendShortMessages, StoresTheTrimmedTextForEveryReceiverThenNotifiesTheirStationsInOrder)
{
    FakeMessageDatabase database;
    database.computers["003"] = {"pc-a", "pc-b"};
    database.computers["017"] = {"pc-c"};
    std::vector<Notice> notices;
    auto notify = [&](std::string_view computer, std::string_view text) {
        // Every row is stored before the first computer hears of it.
        EXPECT_EQ(database.rows.size(), 2u);
        notices.push_back({std::string(computer), std::string(text)});
        return computer != "pc-a"; // a failed notice stops nothing
    };

    EXPECT_EQ(SendShortMessages({"003", "017"}, "  hi ", database, notify), SendOutcome::Stored);

    ASSERT_EQ(database.stores.size(), 1u);
    EXPECT_EQ(database.stores[0], (FakeMessageDatabase::Store{{"003", "017"}, "hi"}));
    EXPECT_EQ(notices, (std::vector<Notice>{{"pc-a", "003"}, {"pc-b", "003"}, {"pc-c", "017"}}));
}

TEST(SendShortMessages, DoesNothingWithoutTextOrReceivers)
{
    struct Case {
        const char* rule;
        std::vector<std::string> receivers;
        const char* text;
    };
    const Case cases[] = {
        {"blank text", {"003"}, "   "},
        {"empty text", {"003"}, ""},
        {"nobody to send to", {}, "hi"},
    };
    for (const Case& c : cases) {
        FakeMessageDatabase database;
        int notified = 0;
        auto notify = [&](std::string_view, std::string_view) { return ++notified > 0; };
        EXPECT_EQ(SendShortMessages(c.receivers, c.text, database, notify), SendOutcome::NothingToSend) << c.rule;
        EXPECT_TRUE(database.stores.empty()) << c.rule;
        EXPECT_EQ(notified, 0) << c.rule;
    }
}

TEST(SendShortMessages, AFailedStoreNotifiesNobody)
{
    FakeMessageDatabase database;
    database.failStore = true;
    database.computers["003"] = {"pc-a"};
    int notified = 0;
    auto notify = [&](std::string_view, std::string_view) { return ++notified > 0; };

    EXPECT_EQ(SendShortMessages({"003", "017"}, "hi", database, notify), SendOutcome::Failed);
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(database.lookups.empty());
}

TEST(SendShortMessages, ReachesTheStationComputersServerOverTheNetwork)
{
    StationComputer computer;
    ::setenv("TAVRIN_MESSAGE_PORT", std::to_string(computer.port()).c_str(), 1);
    FakeMessageDatabase database;
    database.computers["003"] = {"127.0.0.1"};
    database.computers["017"] = {"127.0.0.1"};

    EXPECT_EQ(SendShortMessages({"003", "017"}, "hi", database, NotifyStationComputer), SendOutcome::Stored);

    std::vector<NetMessage> got = computer.waitFor(2);
    ::unsetenv("TAVRIN_MESSAGE_PORT");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Sender, "A");
    EXPECT_EQ(got[0].Text, "003");
    EXPECT_EQ(got[1].Text, "017");
}

TEST(SendToStationAddress, SendsToTheStoredAddressOnlyWhenThereIsOne)
{
    StationComputer station;
    FakeMessageDatabase database;
    database.addresses["1"] = "127.0.0.1";
    database.addresses["2"] = "";
    MessageClient Msg(station.port(), kStationAddressTimeLimitMs * 20);

    EXPECT_TRUE(SendToStationAddress(Msg, database, "boss", "1", "hello"));
    std::vector<NetMessage> got = station.waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Sender, "boss");
    EXPECT_EQ(got[0].Text, "hello");

    EXPECT_FALSE(SendToStationAddress(Msg, database, "boss", "2", "x")) << "an empty address";
    EXPECT_FALSE(SendToStationAddress(Msg, database, "boss", "3", "x")) << "no row";
}

TEST(SendToStationAddress, AFailedSendGivesFalse)
{
    FakeMessageDatabase database;
    database.addresses["1"] = "127.0.0.1";
    std::uint16_t closedPort = 0;
    {
        StationComputer gone;
        closedPort = gone.port();
    }
    MessageClient Msg(closedPort, kStationAddressTimeLimitMs);
    EXPECT_FALSE(SendToStationAddress(Msg, database, "boss", "1", "hello"));
}
