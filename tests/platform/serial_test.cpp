#include "platform/clock/Clock.h"
#include "platform/serial/FakePort.h"
#include "platform/serial/MappedPortOpener.h"
#include "platform/serial/PortNameMap.h"
#include "platform/serial/TermiosPort.h"

#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

using namespace platform::serial;

TEST(PortNameMap, NamesResolveOnlyThroughTheMapOrTheFallback)
{
    const std::string map = "# base stations\r\nCom3 = /dev/ttyUSB0\r\ncom4=/dev/ttyACM1\nCom5=ttyUSB9\n";
    struct Case {
        const char* name;
        const char* device; // "" refused
    } cases[] = {
        {"Com1", "/dev/ttyS0"},
        {"COM12", "/dev/ttyS11"},
        {"com3", "/dev/ttyUSB0"},
        {"Com4", "/dev/ttyACM1"},
        {"Com5", ""}, // a map entry that is not an absolute path is broken
        {"Com0", ""},
        {"Com01", ""},
        {"Com", ""},
        {"Com1x", ""},
        {"LPT1", ""},
        {"/dev/ttyS0", ""},
        {"../../etc/passwd", ""},
        {"\\\\.\\Com12", ""},
        {"Com1 ", ""},
    };
    for (const Case& c : cases) {
        std::optional<std::string> device = resolvePortNameInMap(c.name, map);
        EXPECT_EQ(device.value_or(""), c.device) << c.name;
    }
    EXPECT_EQ(portNumber("cOm7"), 7);
}

TEST(PortNameMap, MapFileBesideTheGivenFolder)
{
    testsupport::TempFolder folder;
    EXPECT_EQ(resolvePortName("Com2", folder.path()).value_or(""), "/dev/ttyS1"); // no map file
    std::ofstream(folder / "serial-ports.map") << "Com2=/dev/pts/99\n";
    EXPECT_EQ(resolvePortName("Com2", folder.path()).value_or(""), "/dev/pts/99");
    EXPECT_EQ(resolvePortName("Com2", folder.path() + "/").value_or(""), "/dev/pts/99");
}

namespace {

// The far side of a pty: the test holds the master; the port opens the slave.
class PtyPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr), 0);
        m_path = ::ttyname(m_slave);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    void TearDown() override
    {
        if (m_master >= 0)
            ::close(m_master);
        ::close(m_slave);
    }
    std::string readMaster(size_t count)
    {
        std::string got;
        while (got.size() < count) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                break;
            char buffer[512];
            ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
    static std::string readPort(Port& port, size_t count)
    {
        std::string got;
        while (got.size() < count && port.waitReadable(2000) == WaitResult::Readable) {
            char buffer[512];
            std::optional<size_t> n = port.read(buffer, sizeof buffer);
            if (!n)
                break;
            got.append(buffer, *n);
        }
        return got;
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
};

std::string allByteValues()
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    return all;
}

} // namespace

TEST_F(PtyPair, EveryByteValuePassesUnchangedBothWays)
{
    platform::error::Error error;
    auto port = TermiosPort::open(m_path, &error);
    ASSERT_TRUE(port) << error.text();
    ASSERT_TRUE(port->setLineSettings(LineSettings{}));
    const std::string all = allByteValues();

    ASSERT_EQ(::write(m_master, all.data(), all.size()), 256);
    EXPECT_EQ(readPort(*port, 256), all); // no CR/LF translation, no XON/XOFF, no signals

    ASSERT_EQ(port->writeSome(all), std::optional<size_t>(256));
    EXPECT_EQ(readMaster(256), all); // and nothing echoed or added on the way out
    EXPECT_EQ(port->clearErrors(), std::optional<size_t>(0));
}

TEST_F(PtyPair, WaitingCountPurgeAndLineSettings)
{
    auto port = TermiosPort::open(m_path, nullptr);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->waitReadable(0), WaitResult::TimedOut);
    ASSERT_EQ(::write(m_master, "abcde", 5), 5);
    ASSERT_EQ(port->waitReadable(2000), WaitResult::Readable);
    EXPECT_EQ(port->clearErrors(), std::optional<size_t>(5));
    EXPECT_TRUE(port->purge(PurgeBuffers::Input));
    EXPECT_EQ(port->clearErrors(), std::optional<size_t>(0));

    ASSERT_TRUE(port->setLineSettings(LineSettings{}));
    termios t{};
    ASSERT_EQ(::tcgetattr(m_slave, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), B19200);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST_F(PtyPair, SecondOpenFailsAndOriginalSettingsComeBack)
{
    termios before{};
    ASSERT_EQ(::tcgetattr(m_slave, &before), 0);
    ASSERT_TRUE(before.c_lflag & ECHO); // a fresh pty echoes, as a cooked line does
    {
        platform::error::Error error;
        auto first = TermiosPort::open(m_path, &error);
        ASSERT_TRUE(first) << error.text();
        auto second = TermiosPort::open(m_path, &error);
        EXPECT_FALSE(second);
        EXPECT_EQ(error.kind(), platform::error::Kind::InUse);
        EXPECT_NE(error.text().find("in use"), std::string::npos) << error.text();
        termios during{};
        ::tcgetattr(m_slave, &during);
        EXPECT_FALSE(during.c_lflag & (ECHO | ICANON));
        EXPECT_FALSE(during.c_iflag & (IXON | ICRNL));
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(m_slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    // Closed, the line can be opened again.
    EXPECT_TRUE(TermiosPort::open(m_path, nullptr));
}

TEST_F(PtyPair, IdleReadIsNothingWaitingNotAFailure)
{
    auto port = TermiosPort::open(m_path, nullptr);
    ASSERT_TRUE(port);
    ASSERT_TRUE(port->setLineSettings(LineSettings{}));
    char buffer[8];
    EXPECT_EQ(port->read(buffer, sizeof buffer), std::optional<size_t>(0)) << port->errorString();
    EXPECT_EQ(port->errorString(), "");
    ASSERT_EQ(::write(m_master, "ab", 2), 2);
    EXPECT_EQ(readPort(*port, 2), "ab");
    // Drained, the line is idle again; the far side is still there.
    EXPECT_EQ(port->read(buffer, sizeof buffer), std::optional<size_t>(0)) << port->errorString();
    EXPECT_EQ(port->writeSome("x"), std::optional<size_t>(1));
    EXPECT_EQ(readMaster(1), "x");
    // The hang-up after it is still a failure.
    ::close(m_master);
    m_master = -1;
    EXPECT_FALSE(port->read(buffer, sizeof buffer));
    EXPECT_NE(port->errorString().find("hang-up"), std::string::npos) << port->errorString();
}

TEST_F(PtyPair, HangUpIsAnErrorNotSilence)
{
    auto port = TermiosPort::open(m_path, nullptr);
    ASSERT_TRUE(port);
    ::close(m_master);
    m_master = -1;
    EXPECT_FALSE(port->clearErrors());
    EXPECT_EQ(port->lastError().kind(), platform::error::Kind::HungUp);
    EXPECT_NE(port->errorString().find("hang-up"), std::string::npos) << port->errorString();
    EXPECT_EQ(port->waitReadable(2000), WaitResult::Failed);
    char byte;
    EXPECT_FALSE(port->read(&byte, 1));
    EXPECT_FALSE(port->writeSome("x"));
    EXPECT_EQ(port->waitWritable(2000), WaitResult::Failed);
}

TEST_F(PtyPair, LineSettingsBeyondTheBasics)
{
    auto port = TermiosPort::open(m_path, nullptr);
    ASSERT_TRUE(port);
    const tcflag_t cmask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    struct Case {
        const char* rule;
        LineSettings settings;
        tcflag_t cflag; // of cmask
        tcflag_t iflag; // of IXON IXOFF
    };
    // What a pseudo-terminal holds: flow control and stop bits on 8-bit characters.
    for (const Case& c : {
             Case{"XON/XOFF", {9600, 8, Parity::None, StopBits::One, true, false}, CS8, IXON | IXOFF},
             Case{"RTS/CTS", {9600, 8, Parity::None, StopBits::One, false, true}, CS8 | CRTSCTS, 0},
             Case{"two stop bits", {9600, 8, Parity::None, StopBits::Two, false, false}, CS8 | CSTOPB, 0},
         }) {
        ASSERT_TRUE(port->setLineSettings(c.settings)) << c.rule << ": " << port->errorString();
        termios t{};
        ASSERT_EQ(::tcgetattr(m_slave, &t), 0);
        EXPECT_EQ(t.c_cflag & cmask, c.cflag) << c.rule;
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF), c.iflag) << c.rule;
    }
    // Never reported as set when the line holds something else: what a pty forces back
    // (parity, narrower characters) is refused, as are what termios has no form for.
    for (const Case& c : {
             Case{"mark parity", {9600, 8, Parity::Mark, StopBits::One, false, false}, CS8 | PARENB | PARODD | CMSPAR,
                 0},
             Case{"space parity", {9600, 8, Parity::Space, StopBits::One, false, false}, CS8 | PARENB | CMSPAR, 0},
             Case{"7 bits odd", {9600, 7, Parity::Odd, StopBits::One, false, false}, CS7 | PARENB | PARODD, 0},
             Case{"1.5 stop bits of 5-bit characters", {9600, 5, Parity::None, StopBits::OnePointFive, false, false},
                 CS5 | CSTOPB, 0},
             Case{"1.5 stop bits of 8-bit characters", {9600, 8, Parity::None, StopBits::OnePointFive, false, false},
                 ~tcflag_t{0}, 0},
             Case{"a speed termios lacks", {12345, 8, Parity::None, StopBits::One, false, false}, ~tcflag_t{0}, 0},
         }) {
        if (port->setLineSettings(c.settings)) {
            termios t{};
            ASSERT_EQ(::tcgetattr(m_slave, &t), 0);
            EXPECT_EQ(t.c_cflag & cmask, c.cflag) << c.rule;
        } else {
            EXPECT_EQ(port->lastError().kind(), platform::error::Kind::SettingsRefused) << c.rule;
        }
    }
}

TEST_F(PtyPair, WriteSomeTakesWhatTheDriverAcceptsNow)
{
    auto port = TermiosPort::open(m_path, nullptr);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->writeSome("hello"), std::optional<size_t>(5));
    EXPECT_EQ(readMaster(5), "hello");
    // Nobody reads the far side: the driver fills up, and a write then takes nothing
    // instead of waiting.
    const std::string block(4096, 'x');
    size_t total = 0;
    std::optional<size_t> taken;
    for (int i = 0; i < 10000; ++i) {
        taken = port->writeSome(block);
        ASSERT_TRUE(taken);
        if (*taken == 0)
            break;
        total += *taken;
    }
    EXPECT_EQ(taken, std::optional<size_t>(0));
    EXPECT_GT(total, 0u);
    // The pty moves bytes on to the far side a little later, which makes room again:
    // the line is full once a wait for room finds none.
    for (int round = 0; round < 100 && port->waitWritable(50) == WaitResult::Writable; ++round)
        while ((taken = port->writeSome(block)) && *taken > 0)
            total += *taken;
    // A wait for room ends when the far side reads, and a wait over several ports asks
    // for room only where it is told to.
    EXPECT_EQ(port->waitWritable(0), WaitResult::TimedOut);
    PortWait inputOnly{port.get(), true, false};
    PortWait outputToo{port.get(), true, true};
    std::vector<bool> ready;
    EXPECT_EQ(waitAny(std::span(&outputToo, 1), 20, -1, &ready), WaitResult::TimedOut);
    EXPECT_EQ(readMaster(total).size(), total);
    EXPECT_EQ(port->waitWritable(2000), WaitResult::Writable);
    EXPECT_EQ(waitAny(std::span(&inputOnly, 1), 20, -1, &ready), WaitResult::TimedOut);
    EXPECT_EQ(waitAny(std::span(&outputToo, 1), 2000, -1, &ready), WaitResult::Writable);
    EXPECT_EQ(ready, std::vector<bool>{true});
    // An idle line reads nothing and is no failure.
    char byte;
    EXPECT_EQ(port->read(&byte, 1), std::optional<size_t>(0));
    ::close(m_master);
    m_master = -1;
    EXPECT_FALSE(port->writeSome("x"));
    EXPECT_EQ(port->lastError().kind(), platform::error::Kind::HungUp);
}

TEST_F(PtyPair, MappedOpenerOpensOnlyMappedNames)
{
    testsupport::TempFolder folder;
    std::ofstream(folder / "serial-ports.map") << "Com7=" << m_path << "\n";
    MappedPortOpener opener(folder.path());
    platform::error::Error error;
    auto port = opener.open("com7", &error);
    ASSERT_TRUE(port) << error.text();
    EXPECT_EQ(port->name(), m_path);
    EXPECT_FALSE(opener.open(m_path, &error)); // a path is not a port name
    EXPECT_EQ(error.kind(), platform::error::Kind::NotFound);
    EXPECT_NE(error.text().find("not a port name"), std::string::npos);
    EXPECT_FALSE(opener.open("Com7", &error)); // in use
}

TEST(FakePort, ScheduledInputOnTheFakeClock)
{
    platform::clock::FakeClock clock(1000);
    FakePort a("a", &clock);
    FakePort b("b", &clock);
    b.scheduleInput(1030, "xy");
    a.scheduleInput(1050, "z");
    EXPECT_EQ(b.clearErrors(), std::optional<size_t>(0));
    Port* both[] = {&a, &b};
    EXPECT_EQ(waitAnyReadable(both, 100), WaitResult::Readable);
    EXPECT_EQ(clock.nowMs(), 1030); // moved to b's input, not beyond
    EXPECT_EQ(b.clearErrors(), std::optional<size_t>(2));
    EXPECT_EQ(a.waitReadable(10), WaitResult::TimedOut);
    EXPECT_EQ(clock.nowMs(), 1040);

    a.setRefuseSettings(true);
    EXPECT_FALSE(a.setLineSettings(LineSettings{}));
    a.pushInput(std::string(5000, 'q'));
    EXPECT_EQ(a.clearErrors(), std::optional<size_t>(5000));
    a.hangUp();
    EXPECT_TRUE(a.clearErrors()); // what arrived is still there
    EXPECT_TRUE(a.purge(PurgeBuffers::Input));
    EXPECT_FALSE(a.clearErrors());
    EXPECT_EQ(a.waitReadable(10), WaitResult::Failed);
}
