#include "terminal-manager/net/MessageClient.h"

#include "platform/clock/Clock.h"
#include "platform/fd/RetryOnEintr.h"
#include "platform/fd/UniqueFd.h"
#include "terminal-manager/net/MessageFrame.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace tavrin {

namespace {

using platform::fd::UniqueFd;

double nowMs() { return platform::clock::systemClock().nowMs(); }

enum class WaitResult { Ready, TimedOut, Failed };

WaitResult waitFor(int fd, short events, double deadlineMs)
{
    for (;;) {
        if (deadlineMs - nowMs() <= 0)
            return WaitResult::TimedOut;
        pollfd entry{fd, events, 0};
        // An interruption at the deadline reads as a poll that timed out, and the check
        // above says so.
        const int ready = platform::fd::retryOnEintr([&] {
            const double left = deadlineMs - nowMs();
            return left > 0 ? ::poll(&entry, 1, static_cast<int>(std::ceil(left))) : 0;
        });
        if (ready > 0)
            return WaitResult::Ready;
        if (ready < 0)
            return WaitResult::Failed;
    }
}

// A connected socket to one of the host's addresses, or an empty one.
UniqueFd connectTo(const addrinfo* address, double deadlineMs, std::string& error)
{
    UniqueFd socket(::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return {};
    }
    if (::connect(socket.get(), address->ai_addr, address->ai_addrlen) == 0)
        return socket;
    if (errno != EINPROGRESS) {
        error = std::string("connect: ") + std::strerror(errno);
        return {};
    }
    const WaitResult waited = waitFor(socket.get(), POLLOUT, deadlineMs);
    if (waited != WaitResult::Ready) {
        error = waited == WaitResult::TimedOut ? "connect: timed out" : "connect: poll failed";
        return {};
    }
    int failure = 0;
    socklen_t length = sizeof failure;
    ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &failure, &length);
    if (failure != 0) {
        error = std::string("connect: ") + std::strerror(failure);
        return {};
    }
    return socket;
}

bool sendAll(int fd, std::string_view bytes, double deadlineMs, std::string& error)
{
    while (!bytes.empty()) {
        const ssize_t sent
            = platform::fd::retryOnEintr([&] { return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); });
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const WaitResult waited = waitFor(fd, POLLOUT, deadlineMs);
            if (waited == WaitResult::Ready)
                continue;
            error = waited == WaitResult::TimedOut ? "send: timed out" : "send: poll failed";
            return false;
        }
        error = std::string("send: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool receiveAcknowledgement(int fd, double deadlineMs, std::string& error)
{
    std::string answer;
    while (answer.size() < kMessageAcknowledgement.size()) {
        char buffer[16];
        const ssize_t got = platform::fd::retryOnEintr([&] { return ::recv(fd, buffer, sizeof buffer, 0); });
        if (got > 0) {
            answer.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const WaitResult waited = waitFor(fd, POLLIN, deadlineMs);
            if (waited == WaitResult::Ready)
                continue;
            error = waited == WaitResult::TimedOut ? "answer: timed out" : "answer: poll failed";
            return false;
        }
        error = got == 0 ? "answer: closed without an answer" : std::string("answer: ") + std::strerror(errno);
        return false;
    }
    if (answer.compare(0, kMessageAcknowledgement.size(), kMessageAcknowledgement) != 0) {
        error = "answer: not OK";
        return false;
    }
    return true;
}

} // namespace

bool MessageClient::send(std::string_view text)
{
    m_error.clear();
    const std::optional<std::string> frame = EncodeMessage(FromName, text);
    if (!frame) {
        m_error = "sender name or text too long";
        return false;
    }
    const double deadline = nowMs() + m_timeLimitMs;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(m_port);
    const int lookup = ::getaddrinfo(Host.c_str(), service.c_str(), &hints, &found);
    if (lookup != 0) {
        m_error = Host + ": " + ::gai_strerror(lookup);
        return false;
    }
    UniqueFd socket;
    for (const addrinfo* address = found; address && socket.get() < 0; address = address->ai_next)
        socket = connectTo(address, deadline, m_error);
    ::freeaddrinfo(found);
    if (socket.get() < 0)
        return false;
    m_error.clear();
    return sendAll(socket.get(), *frame, deadline, m_error) && receiveAcknowledgement(socket.get(), deadline, m_error);
}

} // namespace tavrin
