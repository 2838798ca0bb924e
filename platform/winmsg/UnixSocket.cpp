#include "platform/winmsg/UnixSocket.h"

#include "platform/clock/Clock.h"
#include "platform/fd/RetryOnEintr.h"

#include <poll.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace platform::winmsg {

namespace {

std::optional<sockaddr_un> addressOf(const std::string& path, Result* error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        *error = resultFromErrno(ENAMETOOLONG, "socket path " + path);
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

// Unix datagram sockets report a full receiving queue as EAGAIN.
bool queueFull(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

} // namespace

std::optional<UnixSocket> UnixSocket::create(Result* error)
{
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = resultFromErrno(errno, "create socket");
        return std::nullopt;
    }
    return UnixSocket(fd);
}

Result UnixSocket::enableCredentials()
{
    int on = 1;
    if (::setsockopt(m_fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0)
        return resultFromErrno(errno, "enable sender credentials");
    return Result::ok();
}

Result UnixSocket::bindTo(const std::string& path)
{
    Result error;
    auto address = addressOf(path, &error);
    if (!address)
        return error;
    if (::bind(m_fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return resultFromErrno(errno, "bind " + path);
    return Result::ok();
}

Result UnixSocket::connectTo(const std::string& path)
{
    Result error;
    auto address = addressOf(path, &error);
    if (!address)
        return error;
    int rc = platform::fd::retryOnEintr(
        [&] { return ::connect(m_fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address); });
    if (rc != 0)
        return resultFromErrno(errno, "connect " + path);
    return Result::ok();
}

Result UnixSocket::sendWithin(std::string_view bytes, int timeoutMs)
{
    platform::clock::Clock& monotonic = platform::clock::systemClock();
    const double deadline = monotonic.nowMs() + timeoutMs;
    for (;;) {
        ssize_t n
            = platform::fd::retryOnEintr([&] { return ::send(m_fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL); });
        if (n == static_cast<ssize_t>(bytes.size()))
            return Result::ok();
        if (n >= 0)
            return Result(Status::Failed, "send: datagram cut short");
        if (!queueFull(errno))
            return resultFromErrno(errno, "send");
        int remaining = timeoutMs == WaitForever
            ? WaitForever
            : static_cast<int>(std::ceil(std::max(0.0, deadline - monotonic.nowMs())));
        if (remaining == 0)
            return Result(Status::QueueFull, "send: the receiver's queue is full");
        Result waited = waitFor(POLLOUT, remaining);
        if (waited.status() == Status::TimedOut)
            return Result(Status::QueueFull, "send: the receiver's queue is full");
        if (!waited)
            return waited;
    }
}

Result UnixSocket::sendToNow(const std::string& path, std::string_view bytes)
{
    Result error;
    auto address = addressOf(path, &error);
    if (!address)
        return error;
    ssize_t n = platform::fd::retryOnEintr([&] {
        return ::sendto(m_fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
            reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    });
    if (n < 0)
        return resultFromErrno(errno, "send to " + path);
    return Result::ok();
}

std::optional<UnixSocket::Datagram> UnixSocket::receiveNow(Result* error)
{
    // Room for one byte more than the longest datagram the layer knows, so a longer
    // one shows up as truncated instead of passing as valid.
    char buffer[64];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    sockaddr_un from{};
    iovec io{buffer, sizeof buffer};
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof from;
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t n
        = platform::fd::retryOnEintr([&] { return ::recvmsg(m_fd.get(), &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC); });
    *error = Result::ok();
    if (n < 0) {
        if (!queueFull(errno))
            *error = resultFromErrno(errno, "receive");
        return std::nullopt;
    }
    Datagram datagram;
    datagram.bytes.assign(buffer, static_cast<std::size_t>(n));
    datagram.truncated = (header.msg_flags & MSG_TRUNC) != 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len == CMSG_LEN(sizeof(ucred))) {
            std::memcpy(&datagram.credentials, CMSG_DATA(c), sizeof(ucred));
            datagram.hasCredentials = true;
        }
    }
    std::size_t pathBytes = header.msg_namelen > offsetof(sockaddr_un, sun_path)
        ? header.msg_namelen - offsetof(sockaddr_un, sun_path)
        : 0;
    // An abstract address starts with a zero byte; only named sockets in the folder
    // can be answered.
    if (pathBytes > 0 && from.sun_path[0] != '\0')
        datagram.fromPath.assign(from.sun_path, ::strnlen(from.sun_path, pathBytes));
    return datagram;
}

Result UnixSocket::waitReadable(int timeoutMs) { return waitFor(POLLIN, timeoutMs); }

Result UnixSocket::waitFor(short events, int timeoutMs)
{
    platform::clock::Clock& monotonic = platform::clock::systemClock();
    const double deadline = monotonic.nowMs() + timeoutMs;
    for (;;) {
        pollfd entry{m_fd.get(), events, 0};
        int rc = platform::fd::retryOnEintr([&] {
            int remaining = timeoutMs == WaitForever
                ? -1
                : static_cast<int>(std::ceil(std::max(0.0, deadline - monotonic.nowMs())));
            return ::poll(&entry, 1, remaining);
        });
        if (rc > 0) {
            if (entry.revents & (events | POLLERR | POLLHUP))
                return Result::ok();
            continue;
        }
        if (rc == 0)
            return Result(Status::TimedOut, "timed out");
        return resultFromErrno(errno, "wait");
    }
}

} // namespace platform::winmsg
