// The port object with its real poller over ptys. Runs under ThreadSanitizer in CI.

#include "dish-serving/connectivity/uo_pbcomm.h"

#include "platform/serial/MappedPortOpener.h"
#include "tests/dish-serving/connectivity/PortTestSupport.h"
#include "window-platform/gui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

using namespace quillet;

namespace {

class ThreadedPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        porttest::mapPort(m_folder, "COM3", m_pty.path);
        m_owner.watch(&m_port);
        m_port.of_setparent(&m_owner);
        ASSERT_TRUE(m_port.of_open("COM3", "115200,n,8,1"));
    }
    void TearDown() override { m_port.of_setparent(nullptr); }

    wp::ScriptedMessageBoxes m_boxes;
    testsupport::TempFolder m_folder{"pbcomm-thread"};
    porttest::Pty m_pty;
    platform::serial::MappedPortOpener m_opener{m_folder.path()};
    porttest::RecordingOwner m_owner;
    uo_pbcomm m_port{m_opener};
};

} // namespace

TEST_F(ThreadedPort, EveryByteValueBothWays)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    m_port.of_send(all);
    EXPECT_EQ(m_pty.read(256), all);
    m_pty.write(all);
    EXPECT_EQ(m_owner.collect(256), all);
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(ThreadedPort, ThousandChunksComeBackOnceEachInOrder)
{
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        char buffer[4096];
        while (!stop) {
            pollfd p{m_pty.master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            ssize_t n = ::read(m_pty.master, buffer, sizeof buffer);
            if (n > 0)
                m_pty.write(std::string(buffer, static_cast<std::size_t>(n)));
        }
    });
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        char chunk[16];
        std::snprintf(chunk, sizeof chunk, "<%04d>", i);
        expected += chunk;
        m_port.of_send(chunk);
    }
    std::string got = m_owner.collect(expected.size());
    stop = true;
    echo.join();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(m_port.commerror(), 0);
}

TEST(ThreadedPortLifetime, DestroyingMidPollEndsThePoller)
{
    wp::ScriptedMessageBoxes boxes;
    testsupport::TempFolder folder("pbcomm-life");
    porttest::Pty pty;
    porttest::mapPort(folder, "COM3", pty.path);
    platform::serial::MappedPortOpener opener(folder.path());

    // An owner whose post holds the poll up until the test is ready for it.
    struct SlowOwner : PortOwner {
        std::mutex mutex;
        std::condition_variable changed;
        bool inPoll = false;
        int posts = 0;
        void ue_recieved() override { }
        void post(std::function<void()>) override
        {
            std::unique_lock lock(mutex);
            inPoll = true;
            ++posts;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::milliseconds(100));
        }
    } owner;

    auto port = std::make_unique<uo_pbcomm>(opener);
    port->of_setparent(&owner);
    ASSERT_TRUE(port->of_open("COM3", "9600,n,8,1"));
    pty.write("x");
    {
        std::unique_lock lock(owner.mutex);
        ASSERT_TRUE(owner.changed.wait_for(lock, std::chrono::seconds(10), [&] { return owner.inPoll; }));
    }
    port.reset(); // joins the poller, which is inside a poll
    pty.write("more");
    std::this_thread::sleep_for(uo_thread::kPeriod * 2);
    std::lock_guard lock(owner.mutex);
    EXPECT_EQ(owner.posts, 1);
}

TEST(ThreadedPortLifetime, TwoObjectsPollOnThreadsOfTheirOwn)
{
    wp::ScriptedMessageBoxes boxes;
    testsupport::TempFolder folder("pbcomm-two");
    porttest::Pty a;
    porttest::Pty b;
    porttest::mapPort(folder, "COM3", a.path);
    porttest::mapPort(folder, "COM4", b.path);
    platform::serial::MappedPortOpener opener(folder.path());
    porttest::RecordingOwner ownerA;
    porttest::RecordingOwner ownerB;
    uo_pbcomm portA(opener);
    uo_pbcomm portB(opener);
    ownerA.watch(&portA);
    ownerB.watch(&portB);
    portA.of_setparent(&ownerA);
    portB.of_setparent(&ownerB);
    ASSERT_TRUE(portA.of_open("COM3", "9600,n,8,1"));
    ASSERT_TRUE(portB.of_open("COM4", "9600,n,8,1"));
    a.write("for a");
    b.write("for b");
    EXPECT_EQ(ownerA.collect(5), "for a");
    EXPECT_EQ(ownerB.collect(5), "for b");
    auto pa = ownerA.posters();
    auto pb = ownerB.posters();
    ASSERT_EQ(pa.size(), 1u);
    ASSERT_EQ(pb.size(), 1u);
    EXPECT_NE(*pa.begin(), *pb.begin());
    EXPECT_EQ(pa.count(std::this_thread::get_id()), 0u);
    portA.of_setparent(nullptr);
    portB.of_setparent(nullptr);
}
