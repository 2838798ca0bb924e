#include "dish-serving/connectivity/CommDcb.h"
#include "dish-serving/connectivity/uo_pbcomm.h"

#include "platform/serial/FakePortOpener.h"
#include "platform/serial/MappedPortOpener.h"
#include "tests/dish-serving/connectivity/PortTestSupport.h"
#include "window-platform/gui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <sys/file.h>

using namespace quillet;
using platform::serial::LineSettings;
using platform::serial::Parity;
using platform::serial::StopBits;

namespace {

// The object polled by hand over a fake line.
class PortByHand : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_opener.add("COM3", m_fake);
        m_port.of_setparent(&m_owner);
        ASSERT_TRUE(m_port.of_open("COM3", "9600,n,8,1"));
    }

    wp::ScriptedMessageBoxes m_boxes;
    std::shared_ptr<platform::serial::FakePort> m_fake = std::make_shared<platform::serial::FakePort>("COM3");
    platform::serial::FakePortOpener m_opener;
    porttest::RecordingOwner m_owner;
    uo_pbcomm m_port{m_opener, uo_pbcomm::Polling::ByHand};
};

std::vector<std::string> texts(const wp::ScriptedMessageBoxes& boxes)
{
    std::vector<std::string> result;
    for (const auto& box : boxes.shown()) {
        EXPECT_EQ(box.title, "错误");
        EXPECT_EQ(box.icon, wp::Icon::StopSign);
        result.push_back(box.text);
    }
    return result;
}

} // namespace

TEST_F(PortByHand, ArrivalsArePostedAndReadInOrderWithTheirNuls)
{
    m_fake->pushInput(std::string("0123\0"
                                  "56789",
        10));
    m_port.ue_thread();
    EXPECT_EQ(m_port.inputlen(), 10);
    m_port.ue_thread();
    EXPECT_EQ(m_port.inputlen(), 10);
    m_fake->pushInput("abcde");
    m_port.ue_thread();
    EXPECT_EQ(m_owner.posts(), 2);
    EXPECT_EQ(m_port.of_read(),
        std::string("0123\0"
                    "56789abcde",
            15));
    EXPECT_EQ(m_port.input(), "");
    EXPECT_EQ(m_port.inputlen(), 0);
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(PortByHand, QueuedTextGoesOutInOneWriteAndARefusedRestWaits)
{
    EXPECT_EQ(m_port.of_send("abc"), 3);
    EXPECT_EQ(m_port.of_send("defg"), 7);
    EXPECT_EQ(m_fake->written(), "");
    m_port.ue_thread();
    EXPECT_EQ(m_fake->written(), "abcdefg");
    EXPECT_EQ(m_fake->writeCount(), 1u);
    EXPECT_EQ(m_port.outputlen(), 0);

    // The driver takes four bytes now: the rest stays queued, in order, for the next poll.
    m_fake->takeWritten();
    m_fake->setWriteRoom(4);
    m_port.of_send("abcdefg");
    m_port.ue_thread();
    EXPECT_EQ(m_fake->written(), "abcd");
    EXPECT_EQ(m_port.output(), "efg");
    EXPECT_EQ(m_port.outputlen(), 3);
    EXPECT_EQ(m_port.commerror(), 0);
    m_fake->setWriteRoom(std::nullopt);
    m_port.ue_thread();
    EXPECT_EQ(m_fake->written(), "abcdefg");
}

TEST_F(PortByHand, OpenTwiceAndCallsWhileClosed)
{
    EXPECT_FALSE(m_port.of_open("COM3", "9600,n,8,1"));
    EXPECT_TRUE(m_port.portopen());
    m_port.of_close();
    EXPECT_FALSE(m_port.portopen());
    m_port.of_send("x");
    EXPECT_EQ(m_port.of_send("x"), 0);
    EXPECT_EQ(m_port.of_read(), "");
    EXPECT_EQ(m_port.outputlen(), 0);
    EXPECT_EQ(
        texts(m_boxes), (std::vector<std::string>{"端口已处于打开状态", "端口未打开", "端口未打开", "端口未打开"}));
}

TEST_F(PortByHand, SettingsAreAppliedAsParsed)
{
    m_port.of_close();
    ASSERT_TRUE(m_port.of_open("COM3", "baud=4800 parity=m data=7 stop=1.5 xon=on"));
    LineSettings s = *m_fake->lineSettings();
    EXPECT_EQ(s.baudRate, 4800);
    EXPECT_EQ(s.parity, Parity::Mark);
    EXPECT_EQ(s.dataBits, 7);
    EXPECT_EQ(s.stopBits, StopBits::OnePointFive);
    EXPECT_TRUE(s.xonXoff);
}

TEST(PortOpen, FailuresShowTheirCodeAndLeaveThePortClosed)
{
    testsupport::TempFolder folder("pbcomm-open");
    porttest::Pty held;
    porttest::Pty free;
    porttest::mapPort(folder, "COM3", folder.file("missing"));
    porttest::mapPort(folder, "COM4", held.path);
    porttest::mapPort(folder, "COM5", free.path);
    porttest::mapPort(folder, "COM6", "/dev/null");
    int lock = ::open(held.path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    platform::serial::MappedPortOpener opener(folder.path());

    struct Case {
        const char* port;
        const char* settings;
        const char* box;
    };
    for (const Case& c : {
             Case{"COM3", "9600,n,8,1", "无法打开COM3 #2"},
             Case{"COM4", "9600,n,8,1", "无法打开COM4 #5"},
             Case{"COM5", "bogus", "无法创建DCB #87"},
             Case{"COM5", "9600,n,9,1", "无法创建DCB #87"},
             Case{"COM5", "12345,n,8,1", "无法设置串口COM5 #87"},
             Case{"COM6", "9600,n,8,1", "无法打开COM6 #1"},
             Case{"/dev/ttyS0", "9600,n,8,1", "无法打开/dev/ttyS0 #2"},
             Case{"", "", "无法打开 #2"},
         }) {
        wp::ScriptedMessageBoxes boxes;
        uo_pbcomm port(opener, uo_pbcomm::Polling::ByHand);
        port.commport = c.port;
        port.commsettings = c.settings;
        EXPECT_FALSE(port.of_open()) << c.port;
        EXPECT_FALSE(port.portopen()) << c.port;
        EXPECT_EQ(texts(boxes), std::vector<std::string>{c.box}) << c.port << " " << c.settings;
    }
    // The refused settings released the port.
    int again = ::open(free.path.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_EQ(::flock(again, LOCK_EX | LOCK_NB), 0);
    ::close(again);
    ::close(lock);

    // A fake that refuses every setting, and the device form of a port name.
    wp::ScriptedMessageBoxes boxes;
    auto refusing = std::make_shared<platform::serial::FakePort>("COM3");
    refusing->setRefuseSettings(true);
    platform::serial::FakePortOpener fakes;
    fakes.add("COM3", refusing);
    uo_pbcomm port(fakes, uo_pbcomm::Polling::ByHand);
    EXPECT_FALSE(port.of_open("COM3", "9600,n,8,1"));
    EXPECT_FALSE(port.of_open("\\\\.\\COM3", "9600,n,8,1"));
    EXPECT_EQ(texts(boxes), (std::vector<std::string>{"无法设置串口COM3 #87", "无法设置串口\\\\.\\COM3 #87"}));
    EXPECT_EQ(fakes.requested(), (std::vector<std::string>{"COM3", "COM3"}));
}

TEST(PortDeviceLoss, StallsUntilClosedAndOpenedAgain)
{
    testsupport::TempFolder folder("pbcomm-loss");
    auto first = std::make_unique<porttest::Pty>();
    porttest::mapPort(folder, "COM3", first->path);
    platform::serial::MappedPortOpener opener(folder.path());
    wp::ScriptedMessageBoxes boxes;
    uo_pbcomm port(opener, uo_pbcomm::Polling::ByHand);
    ASSERT_TRUE(port.of_open("COM3", "9600,n,8,1"));
    first->write("before");
    port.ue_thread();
    ASSERT_EQ(port.input(), "before");

    first->closeMaster(); // the device goes away
    port.ue_thread();
    EXPECT_EQ(port.commerror(), 1167);
    EXPECT_EQ(port.of_send("queued"), 6);
    port.ue_thread();
    EXPECT_EQ(port.output(), "queued");
    EXPECT_EQ(port.of_read(), "before");

    porttest::Pty second;
    std::ofstream(folder / "serial-ports.map", std::ios::trunc) << "COM3=" << second.path << "\n";
    port.of_close();
    ASSERT_TRUE(port.of_open("COM3", "9600,n,8,1"));
    EXPECT_EQ(port.commerror(), 0);
    port.ue_thread();
    EXPECT_EQ(second.read(6), "queued");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST(CommSettings, TextsTheLineAcceptsOrRefuses)
{
    struct Case {
        const char* text;
        int baud;
        Parity parity;
        int data;
        StopBits stop;
        bool xon;
        bool rts;
    };
    for (const Case& c : {
             Case{"9600,n,8,1", 9600, Parity::None, 8, StopBits::One, false, false},
             Case{" 19200 , E , 7 , 2 ", 19200, Parity::Even, 7, StopBits::Two, false, false},
             Case{"1200,o,5,1.5", 1200, Parity::Odd, 5, StopBits::OnePointFive, false, false},
             Case{"9600,M,8,1,x", 9600, Parity::Mark, 8, StopBits::One, true, false},
             Case{"9600,s,6,1,P", 9600, Parity::Space, 6, StopBits::One, false, true},
             Case{"baud=38400 parity=N data=8 stop=1", 38400, Parity::None, 8, StopBits::One, false, false},
             Case{"BAUD=2400 xon=on", 2400, Parity::None, 8, StopBits::One, true, false},
             Case{"stop=2 baud=4800 data=7 parity=e xon=off", 4800, Parity::Even, 7, StopBits::Two, false, false},
         }) {
        std::optional<LineSettings> s = BuildCommDCBA(c.text);
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(s->baudRate, c.baud) << c.text;
        EXPECT_EQ(s->parity, c.parity) << c.text;
        EXPECT_EQ(s->dataBits, c.data) << c.text;
        EXPECT_EQ(s->stopBits, c.stop) << c.text;
        EXPECT_EQ(s->xonXoff, c.xon) << c.text;
        EXPECT_EQ(s->rtsCts, c.rts) << c.text;
    }
    for (const char* refused : {"", "bogus", "9600", "9600,n,8", "9600,x,8,1", "9600,n,4,1", "9600,n,9,1", "9600,n,8,3",
             "9600,n,8,1,q", "9600,n,8,1,x,p", "0,n,8,1", "-9600,n,8,1", "96OO,n,8,1", "parity=n data=8",
             "baud=9600 baud=9600", "baud=9600 speed=1", "baud=9600 xon=yes", "baud= 9600"})
        EXPECT_FALSE(BuildCommDCBA(refused)) << refused;
}
