#include "platform/serial/TermiosPort.h"

#include "platform/clock/Clock.h"
#include "platform/fd/RetryOnEintr.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace platform::serial {
namespace {

int pollTimeout(double remainingMs)
{
    if (!(remainingMs > 0))
        return 0;
    return static_cast<int>(std::ceil(std::min(remainingMs, 1.0e9)));
}

// poll() on one descriptor, an interrupted poll asked again for what is left before the deadline.
int pollOne(int fd, short events, double timeoutMs, short& revents)
{
    double deadline = ::platform::clock::systemClock().nowMs() + timeoutMs;
    pollfd p{fd, events, 0};
    int rc = platform::fd::retryOnEintr(
        [&] { return ::poll(&p, 1, pollTimeout(deadline - ::platform::clock::systemClock().nowMs())); });
    revents = p.revents;
    return rc;
}

speed_t speedFor(int baudRate)
{
    switch (baudRate) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

} // namespace

std::unique_ptr<TermiosPort> TermiosPort::open(const std::string& devicePath, error::Error* error)
{
    auto failWith = [&](error::Kind kind, const std::string& action, int errorNumber) {
        return error::report(error, error::Error(kind, devicePath, action, errorNumber));
    };
    fd::UniqueFd fd(::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return error::report(error, error::Error::fromErrno(errno, devicePath, "cannot open"));
    // A serial line has one user: a second opener must fail, whatever its rights.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        if (e == EWOULDBLOCK)
            return failWith(error::Kind::InUse, "port in use:", e);
        return error::report(error, error::Error::fromErrno(e, devicePath, "cannot lock"));
    }
    termios original{};
    if (::tcgetattr(fd.get(), &original) != 0)
        return failWith(error::Kind::NotSerialLine, "", errno);
    termios raw = original;
    ::cfmakeraw(&raw);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    raw.c_cflag |= CLOCAL | CREAD;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd.get(), TCSANOW, &raw) != 0)
        return failWith(error::Kind::SettingsRefused, "cannot set raw mode on", errno);
    return std::unique_ptr<TermiosPort>(new TermiosPort(std::move(fd), devicePath, original));
}

TermiosPort::TermiosPort(fd::UniqueFd fd, std::string path, const termios& original)
    : m_fd(std::move(fd))
    , m_path(std::move(path))
    , m_original(original)
{
}

// The descriptor closes after the line's own settings are back.
TermiosPort::~TermiosPort() { ::tcsetattr(m_fd.get(), TCSANOW, &m_original); }

bool TermiosPort::fail(error::Kind kind, const std::string& action, int errorNumber)
{
    m_error = error::Error(kind, m_path, action, errorNumber);
    return false;
}

bool TermiosPort::failFromErrno(const std::string& action, int errorNumber)
{
    m_error = error::Error::fromErrno(errorNumber, m_path, action);
    return false;
}

bool TermiosPort::hungUp()
{
    short revents = 0;
    if (pollOne(m_fd.get(), POLLIN, 0, revents) < 0)
        return true;
    return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::optional<std::size_t> TermiosPort::clearErrors()
{
    int waiting = 0;
    if (::ioctl(m_fd.get(), FIONREAD, &waiting) != 0) {
        // A tty whose far side has gone answers EIO, which reads as a hang-up.
        failFromErrno("cannot count input of", errno);
        return std::nullopt;
    }
    // What arrived before a hang-up is still read; the hang-up shows once it is gone.
    if (waiting == 0 && hungUp()) {
        fail(error::Kind::HungUp);
        return std::nullopt;
    }
    return static_cast<std::size_t>(waiting);
}

bool TermiosPort::purge(PurgeBuffers which)
{
    int queue = which == PurgeBuffers::Input ? TCIFLUSH : which == PurgeBuffers::Output ? TCOFLUSH : TCIOFLUSH;
    if (::tcflush(m_fd.get(), queue) != 0)
        return failFromErrno("cannot purge", errno);
    return true;
}

std::optional<std::size_t> TermiosPort::read(char* buffer, std::size_t size)
{
    ssize_t n = platform::fd::retryOnEintr([&] { return ::read(m_fd.get(), buffer, size); });
    if (n > 0)
        return static_cast<std::size_t>(n);
    // With VMIN = VTIME = 0 an idle line reads 0 bytes, as a nonblocking one
    // reads EAGAIN: nothing is waiting. Only the poll's hang-up (or EIO) says
    // that the far side has gone.
    if (n == 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
        if (hungUp()) {
            fail(error::Kind::HungUp);
            return std::nullopt;
        }
        return 0;
    }
    if (errno == EIO) {
        fail(error::Kind::HungUp);
        return std::nullopt;
    }
    failFromErrno("cannot read", errno);
    return std::nullopt;
}

std::optional<std::size_t> TermiosPort::writeSome(std::string_view bytes)
{
    if (bytes.empty())
        return 0;
    ssize_t n = platform::fd::retryOnEintr([&] { return ::write(m_fd.get(), bytes.data(), bytes.size()); });
    if (n >= 0)
        return static_cast<std::size_t>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (hungUp()) {
            fail(error::Kind::HungUp);
            return std::nullopt;
        }
        return 0;
    }
    failFromErrno("cannot write", errno);
    return std::nullopt;
}

bool TermiosPort::setLineSettings(const LineSettings& settings)
{
    speed_t speed = speedFor(settings.baudRate);
    // termios has 1.5 stop bits only as the two-stop-bit setting of 5-bit characters.
    bool stopBitsFit = settings.stopBits != StopBits::OnePointFive || settings.dataBits == 5;
    if (speed == B0 || settings.dataBits < 5 || settings.dataBits > 8 || !stopBitsFit)
        return fail(error::Kind::SettingsRefused, "unsupported line settings for");
    termios t{};
    if (::tcgetattr(m_fd.get(), &t) != 0)
        return failFromErrno("cannot read line settings of", errno);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | sizes[settings.dataBits - 5];
    t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (settings.parity) {
    case Parity::None:
        break;
    case Parity::Even:
        t.c_cflag |= PARENB;
        break;
    case Parity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case Parity::Mark:
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case Parity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
    if (settings.stopBits != StopBits::One)
        t.c_cflag |= CSTOPB;
    if (settings.rtsCts)
        t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (settings.xonXoff)
        t.c_iflag |= IXON | IXOFF;
    if (::tcsetattr(m_fd.get(), TCSANOW, &t) != 0)
        return fail(error::Kind::SettingsRefused, "cannot set line settings of", errno);
    // tcsetattr succeeds when any part took; check that all of it did.
    termios check{};
    if (::tcgetattr(m_fd.get(), &check) != 0)
        return failFromErrno("cannot read line settings of", errno);
    tcflag_t mask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    tcflag_t inputMask = IXON | IXOFF;
    if ((check.c_cflag & mask) != (t.c_cflag & mask) || (check.c_iflag & inputMask) != (t.c_iflag & inputMask)
        || ::cfgetospeed(&check) != speed)
        return fail(error::Kind::SettingsRefused);
    return true;
}

WaitResult TermiosPort::waitReadable(double timeoutMs)
{
    return waitFor(POLLIN, timeoutMs, "cannot wait for input on", WaitResult::Readable);
}

WaitResult TermiosPort::waitWritable(double timeoutMs)
{
    return waitFor(POLLOUT, timeoutMs, "cannot wait to write", WaitResult::Writable);
}

WaitResult TermiosPort::waitFor(short events, double timeoutMs, const std::string& action, WaitResult ready)
{
    short revents = 0;
    int rc = pollOne(m_fd.get(), events, timeoutMs, revents);
    if (rc < 0) {
        failFromErrno(action, errno);
        return WaitResult::Failed;
    }
    if (rc == 0)
        return WaitResult::TimedOut;
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // A tty that hung up also reports POLLIN; only bytes still waiting count.
        int waiting = 0;
        if ((events & POLLIN) && ::ioctl(m_fd.get(), FIONREAD, &waiting) == 0 && waiting > 0)
            return ready;
        fail(error::Kind::HungUp);
        return WaitResult::Failed;
    }
    return ready;
}

} // namespace platform::serial
