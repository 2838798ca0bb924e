#include "terminal-manager/net/MessageServer.h"

#include "platform/clock/Clock.h"
#include "platform/fd/RetryOnEintr.h"
#include "terminal-manager/link/AssertLog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

namespace tavrin {

namespace {

constexpr int kHandlerFailureLocation = 1;
constexpr int kListenFailureLocation = 2;
// After accept() fails for want of descriptors the listener stays readable; it is
// left out of the poll for this long so the loop does not spin.
constexpr double kAcceptPauseMs = 100;
// Accepts per pass of the loop, so that a storm of connections does not keep the
// loop from reading the ones it holds. Fewer than one address's connections, so a
// sender admitted in one pass is read in the next before newer connections of its
// address can make it the oldest there.
constexpr int kAcceptsPerPass = 16;
static_assert(kAcceptsPerPass < MessageServer::kMaxConnectionsPerAddress);

struct Connection {
    int fd = -1;
    std::uint32_t address = 0; // the remote IPv4 address, network order
    std::uint64_t serial = 0; // order of acceptance: the smallest is the oldest
    double acceptedMs = 0;
    bool anyByte = false;
    MessageFrameParser parser;
};

double nowMs() { return platform::clock::systemClock().nowMs(); }

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Reads what the connection has; true while it is to stay open.
bool readConnection(Connection& connection)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = platform::fd::retryOnEintr([&] { return ::recv(connection.fd, buffer, sizeof buffer, 0); });
        if (got > 0) {
            connection.anyByte = true;
            if (connection.parser.feed(std::string_view(buffer, static_cast<std::size_t>(got)))
                != MessageFrameParser::State::Incomplete)
                return false;
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false; // end of stream or a socket error
    }
}

// Reads what came on the connection and answers a whole notice; true while the
// connection is to stay open.
bool serve(Connection& connection, const MessageServer::Handler& handler, std::atomic<std::uint64_t>& handled)
{
    const bool open = readConnection(connection);
    if (connection.parser.state() != MessageFrameParser::State::Complete)
        return open;
    try {
        handler(connection.parser.message());
    } catch (const std::exception& error) {
        AssertLog(error.what(), "MsgServMSG", kHandlerFailureLocation);
    }
    ++handled;
    ::send(connection.fd, kMessageAcknowledgement.data(), kMessageAcknowledgement.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return false;
}

double deadlineOf(const Connection& connection, double timeLimitMs, double firstByteLimitMs)
{
    return connection.acceptedMs + (connection.anyByte ? timeLimitMs : std::min(firstByteLimitMs, timeLimitMs));
}

// Takes the connection into the open ones, closing the one whose slot it takes.
void admit(std::vector<Connection>& connections, Connection connection)
{
    // Every open connection is one still without its whole notice, so the oldest
    // is the one that has gone longest without completing it.
    std::size_t ofAddress = 0;
    std::size_t oldestOfAddress = connections.size();
    std::size_t oldest = connections.size();
    for (std::size_t i = 0; i < connections.size(); ++i) {
        if (oldest == connections.size() || connections[i].serial < connections[oldest].serial)
            oldest = i;
        if (connections[i].address != connection.address)
            continue;
        ++ofAddress;
        if (oldestOfAddress == connections.size() || connections[i].serial < connections[oldestOfAddress].serial)
            oldestOfAddress = i;
    }
    std::size_t evicted = connections.size();
    if (ofAddress >= MessageServer::kMaxConnectionsPerAddress)
        evicted = oldestOfAddress;
    else if (connections.size() >= MessageServer::kMaxConnections)
        evicted = oldest;
    if (evicted < connections.size()) {
        closeFd(connections[evicted].fd);
        connections[evicted] = std::move(connections.back());
        connections.pop_back();
    }
    connections.push_back(std::move(connection));
}

} // namespace

MessageServer::MessageServer(Handler handler, double connectionTimeLimitMs, double firstByteLimitMs)
    : m_handler(std::move(handler))
    , m_timeLimitMs(connectionTimeLimitMs)
    , m_firstByteLimitMs(firstByteLimitMs)
{
}

MessageServer::~MessageServer() { stop(); }

std::string MessageServer::openListener(std::uint16_t port, Scope scope)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return systemError("socket");
    const int on = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(scope == Scope::LoopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
    socklen_t length = sizeof address;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listenFd, SOMAXCONN) != 0
        || ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::string error = systemError(("port " + std::to_string(port)).c_str());
        closeFd(m_listenFd);
        return error;
    }
    m_port = ntohs(address.sin_port);
    m_listening = true;
    return {};
}

bool MessageServer::startThread(std::function<void()> body)
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        m_error = systemError("eventfd");
        closeFd(m_listenFd);
        m_listening = false;
        return false;
    }
    try {
        m_thread = std::thread(std::move(body));
    } catch (const std::exception& error) {
        m_error = error.what();
        closeFd(m_wakeFd);
        closeFd(m_listenFd);
        m_listening = false;
        return false;
    }
    return true;
}

bool MessageServer::start(std::uint16_t port, Scope scope)
{
    stop();
    m_error = openListener(port, scope);
    return m_error.empty() && startThread([this] { run(); });
}

bool MessageServer::startRetrying(std::uint16_t port, Scope scope, double retryMs)
{
    stop();
    m_error.clear();
    // The first try on the owner's thread: a free port listens before this returns,
    // so a notice sent as soon as the program runs finds it open.
    const std::string error = openListener(port, scope);
    if (error.empty())
        return startThread([this] { run(); });
    AssertLog("message server not started: " + error + "; trying again every "
            + std::to_string(static_cast<long>(retryMs / 1000)) + " s",
        "MsgServ", kListenFailureLocation);
    return startThread([this, port, scope, retryMs] {
        if (listenWhenFree(port, scope, retryMs))
            run();
    });
}

bool MessageServer::listenWhenFree(std::uint16_t port, Scope scope, double retryMs)
{
    for (;;) {
        pollfd wake{m_wakeFd, POLLIN, 0};
        if (::poll(&wake, 1, static_cast<int>(retryMs)) > 0)
            return false;
        if (openListener(port, scope).empty())
            break;
    }
    AssertLog(
        "message server listening on port " + std::to_string(port) + " at last", "MsgServ", kListenFailureLocation);
    return true;
}

void MessageServer::stop()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        platform::fd::retryOnEintr([&] { return ::write(m_wakeFd, &one, sizeof one); });
        m_thread.join();
    }
    closeFd(m_wakeFd);
    closeFd(m_listenFd);
    m_listening = false;
}

void MessageServer::run()
{
    std::vector<Connection> connections;
    std::vector<pollfd> fds;
    double acceptPausedUntil = 0;
    std::uint64_t accepted = 0;
    for (;;) {
        const double now = nowMs();
        const bool listening = now >= acceptPausedUntil;
        double nextDeadline = listening ? -1 : acceptPausedUntil;
        fds.assign({{m_wakeFd, POLLIN, 0}, {listening ? m_listenFd : -1, POLLIN, 0}});
        for (const Connection& connection : connections) {
            fds.push_back({connection.fd, POLLIN, 0});
            const double deadline = deadlineOf(connection, m_timeLimitMs, m_firstByteLimitMs);
            if (nextDeadline < 0 || deadline < nextDeadline)
                nextDeadline = deadline;
        }
        const int timeout = nextDeadline < 0 ? -1 : static_cast<int>(std::max(0.0, nextDeadline - now) + 1);
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            AssertLog(systemError("message server poll"), "MsgServ", kHandlerFailureLocation);
            break;
        }
        if (fds[0].revents != 0)
            break;

        std::vector<Connection> kept;
        kept.reserve(connections.size());
        const double after = nowMs();
        for (std::size_t i = 0; i < connections.size(); ++i) {
            Connection& connection = connections[i];
            bool open = fds[i + 2].revents == 0 || serve(connection, m_handler, m_handled);
            if (open && after >= deadlineOf(connection, m_timeLimitMs, m_firstByteLimitMs))
                open = false;
            if (open)
                kept.push_back(std::move(connection));
            else
                closeFd(connection.fd);
        }
        connections = std::move(kept);

        if (fds[1].revents == 0)
            continue;
        for (int taken = 0; taken < kAcceptsPerPass; ++taken) {
            sockaddr_in remote{};
            socklen_t length = sizeof remote;
            const int fd
                = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&remote), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                    acceptPausedUntil = after + kAcceptPauseMs;
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                break;
            }
            Connection connection{fd, remote.sin_addr.s_addr, ++accepted, after, false, {}};
            // A sender's notice is often there by now: served at once, it takes no slot.
            if (!serve(connection, m_handler, m_handled)) {
                closeFd(connection.fd);
                continue;
            }
            admit(connections, std::move(connection));
        }
    }
    for (Connection& connection : connections)
        closeFd(connection.fd);
}

} // namespace tavrin
