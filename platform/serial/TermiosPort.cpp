#include "platform/serial/TermiosPort.h"

#include "platform/clock/Clock.h"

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

// poll() on one descriptor, EINTR retried against the deadline.
int pollOne(int fd, short events, double timeoutMs, short& revents)
{
    double deadline = ::platform::clock::systemClock().nowMs() + timeoutMs;
    for (;;) {
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, pollTimeout(deadline - ::platform::clock::systemClock().nowMs()));
        if (rc < 0 && errno == EINTR)
            continue;
        revents = p.revents;
        return rc;
    }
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

std::string describe(const std::string& what, const std::string& path, int errorNumber)
{
    return what + " " + path + ": " + std::strerror(errorNumber);
}

// The kind of a failure the system reported with this errno.
FailureKind kindOf(int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return FailureKind::NoDevice;
    case EACCES:
    case EPERM:
        return FailureKind::AccessDenied;
    case EBUSY:
    case EWOULDBLOCK:
        return FailureKind::InUse;
    case ENOTTY:
        return FailureKind::NotATerminal;
    case EIO:
        return FailureKind::HangUp;
    default:
        return FailureKind::Other;
    }
}

} // namespace

std::unique_ptr<TermiosPort> TermiosPort::open(const std::string& devicePath, std::string* error, Failure* failure)
{
    auto failWith = [&](const std::string& what, int errorNumber, FailureKind kind) {
        if (error)
            *error = describe(what, devicePath, errorNumber);
        if (failure)
            *failure = Failure{kind, errorNumber};
        return nullptr;
    };
    int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        return failWith("cannot open", e, kindOf(e));
    }
    // A serial line has one user: a second opener must fail, whatever its rights.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        return failWith(e == EWOULDBLOCK ? "port in use:" : "cannot lock", e, kindOf(e));
    }
    termios original{};
    if (::tcgetattr(fd, &original) != 0) {
        int e = errno;
        ::close(fd);
        return failWith("not a serial line:", e, e == ENOTTY || e == EINVAL ? FailureKind::NotATerminal : kindOf(e));
    }
    termios raw = original;
    ::cfmakeraw(&raw);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    raw.c_cflag |= CLOCAL | CREAD;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
        int e = errno;
        ::close(fd);
        return failWith("cannot set raw mode on", e, kindOf(e));
    }
    return std::unique_ptr<TermiosPort>(new TermiosPort(fd, devicePath, original));
}

TermiosPort::TermiosPort(int fd, std::string path, const termios& original)
    : m_fd(fd)
    , m_path(std::move(path))
    , m_original(original)
{
}

TermiosPort::~TermiosPort()
{
    ::tcsetattr(m_fd, TCSANOW, &m_original);
    ::close(m_fd);
}

bool TermiosPort::fail(const std::string& what, int errorNumber)
{
    m_error = describe(what, m_path, errorNumber);
    m_failure = Failure{kindOf(errorNumber), errorNumber};
    return false;
}

bool TermiosPort::failHangUp(int errorNumber)
{
    m_error = "hang-up on " + m_path;
    m_failure = Failure{FailureKind::HangUp, errorNumber};
    return false;
}

bool TermiosPort::refuse(const std::string& text, FailureKind kind)
{
    m_error = text;
    m_failure = Failure{kind, 0};
    return false;
}

bool TermiosPort::hungUp()
{
    short revents = 0;
    if (pollOne(m_fd, POLLIN, 0, revents) < 0)
        return true;
    return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::optional<std::size_t> TermiosPort::clearErrors()
{
    int waiting = 0;
    if (::ioctl(m_fd, FIONREAD, &waiting) != 0) {
        // A tty whose far side has gone answers EIO.
        if (errno == EIO)
            failHangUp(EIO);
        else
            fail("cannot count input of", errno);
        return std::nullopt;
    }
    // What arrived before a hang-up is still read; the hang-up shows once it is gone.
    if (waiting == 0 && hungUp()) {
        failHangUp(0);
        return std::nullopt;
    }
    return static_cast<std::size_t>(waiting);
}

bool TermiosPort::purge(PurgeBuffers which)
{
    int queue = which == PurgeBuffers::Input ? TCIFLUSH : which == PurgeBuffers::Output ? TCOFLUSH : TCIOFLUSH;
    if (::tcflush(m_fd, queue) != 0)
        return fail("cannot purge", errno);
    return true;
}

std::optional<std::size_t> TermiosPort::read(char* buffer, std::size_t size)
{
    for (;;) {
        ssize_t n = ::read(m_fd, buffer, size);
        if (n > 0)
            return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR)
            continue;
        // An idle line reads 0 bytes (VMIN=0/VTIME=0), or EAGAIN: only a hang-up the
        // line reports (POLLHUP) or an I/O error is a failure.
        if (n == 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
            if (hungUp()) {
                failHangUp(0);
                return std::nullopt;
            }
            return 0;
        }
        if (errno == EIO) {
            failHangUp(EIO);
            return std::nullopt;
        }
        fail("cannot read", errno);
        return std::nullopt;
    }
}

bool TermiosPort::writeAll(std::string_view bytes)
{
    double deadline = ::platform::clock::systemClock().nowMs() + kWriteTimeoutMs;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            short revents = 0;
            double remaining = deadline - ::platform::clock::systemClock().nowMs();
            if (remaining <= 0)
                return refuse("write timed out on " + m_path, FailureKind::TimedOut);
            if (pollOne(m_fd, POLLOUT, remaining, revents) < 0)
                return fail("cannot wait to write", errno);
            if (revents & (POLLHUP | POLLERR | POLLNVAL))
                return failHangUp(0);
            continue;
        }
        if (n < 0 && errno == EIO)
            return failHangUp(EIO);
        return fail("cannot write", n < 0 ? errno : EIO);
    }
    return true;
}

std::optional<std::size_t> TermiosPort::writeSome(std::string_view bytes)
{
    if (bytes.empty())
        return 0;
    for (;;) {
        ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (hungUp()) {
                failHangUp(0);
                return std::nullopt;
            }
            return 0;
        }
        if (errno == EIO)
            failHangUp(EIO);
        else
            fail("cannot write", errno);
        return std::nullopt;
    }
}

bool TermiosPort::setLineSettings(const LineSettings& settings)
{
    speed_t speed = speedFor(settings.baudRate);
    // termios has 1.5 stop bits only as the two-stop-bit setting of 5-bit characters.
    bool stopBitsFit = settings.stopBits != StopBits::OnePointFive || settings.dataBits == 5;
    if (speed == B0 || settings.dataBits < 5 || settings.dataBits > 8 || !stopBitsFit)
        return refuse("unsupported line settings for " + m_path, FailureKind::SettingsRefused);
    termios t{};
    if (::tcgetattr(m_fd, &t) != 0)
        return fail("cannot read line settings of", errno);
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
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0) {
        int e = errno;
        m_error = describe("cannot set line settings of", m_path, e);
        m_failure = Failure{FailureKind::SettingsRefused, e};
        return false;
    }
    // tcsetattr succeeds when any part took; check that all of it did.
    termios check{};
    if (::tcgetattr(m_fd, &check) != 0)
        return fail("cannot read line settings of", errno);
    tcflag_t mask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
    tcflag_t inputMask = IXON | IXOFF;
    if ((check.c_cflag & mask) != (t.c_cflag & mask) || (check.c_iflag & inputMask) != (t.c_iflag & inputMask)
        || ::cfgetospeed(&check) != speed)
        return refuse("line settings refused by " + m_path, FailureKind::SettingsRefused);
    return true;
}

WaitResult TermiosPort::waitReadable(double timeoutMs)
{
    short revents = 0;
    int rc = pollOne(m_fd, POLLIN, timeoutMs, revents);
    if (rc < 0) {
        fail("cannot wait for input on", errno);
        return WaitResult::Failed;
    }
    if (rc == 0)
        return WaitResult::TimedOut;
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // A tty that hung up also reports POLLIN; only bytes still waiting count.
        int waiting = 0;
        if (::ioctl(m_fd, FIONREAD, &waiting) == 0 && waiting > 0)
            return WaitResult::Readable;
        failHangUp(0);
        return WaitResult::Failed;
    }
    return WaitResult::Readable;
}

} // namespace platform::serial
