// tavrin's notice sender against peers that close on it: it reports the failure
// and the program goes on, never ended by SIGPIPE (left at its default action here,
// as in a program that did not set it). A reset that lands between the sender's
// connect and its send is a window too narrow to hit on purpose, so this test also
// reads the flags of every send the sender makes: each must carry MSG_NOSIGNAL.

#include "terminal-manager/net/MessageClient.h"
#include "terminal-manager/net/MessageFrame.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include <csignal>
#include <functional>
#include <string>
#include <thread>

using namespace tavrin;

namespace {
std::atomic<int> g_sends{0};
std::atomic<int> g_sendsThatMaySignal{0};
} // namespace

// This executable's send, before the C library's: counts the calls and their flags,
// then sends as the library would.
extern "C" ssize_t send(int fd, const void* bytes, size_t size, int flags)
{
    ++g_sends;
    if ((flags & MSG_NOSIGNAL) == 0)
        ++g_sendsThatMaySignal;
    return ::syscall(SYS_sendto, fd, bytes, size, flags, nullptr, 0);
}

namespace {

constexpr int kTestBoundMs = 5000;

// A loopback listener whose every connection is handed to `peer` on a thread of its own.
class ClosingPeer {
public:
    explicit ClosingPeer(std::function<void(int)> peer)
        : m_listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
        , m_peer(std::move(peer))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_listener, 16) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ClosingPeer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    std::uint16_t port() const { return m_port; }

private:
    void serve()
    {
        for (;;) {
            pollfd entry{m_listener, POLLIN, 0};
            if (::poll(&entry, 1, kTestBoundMs) <= 0 || (entry.revents & (POLLERR | POLLHUP)))
                return;
            int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            m_peer(connection);
        }
    }

    int m_listener;
    std::uint16_t m_port = 0;
    std::function<void(int)> m_peer;
    std::thread m_thread;
};

// Closes with a reset: whatever the sender writes next meets a closed connection.
void resetAtOnce(int connection)
{
    linger abort{1, 0};
    ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(connection);
}

// Takes part of the notice, then goes without an answer.
void readSomeThenClose(int connection)
{
    char buffer[64];
    pollfd entry{connection, POLLIN, 0};
    if (::poll(&entry, 1, kTestBoundMs) > 0)
        (void)!::recv(connection, buffer, sizeof buffer, 0);
    resetAtOnce(connection);
}

// Reads the whole notice and closes in an orderly way, with no "OK".
void readAllThenClose(int connection)
{
    MessageFrameParser parser;
    char buffer[4096];
    while (parser.state() == MessageFrameParser::State::Incomplete) {
        pollfd entry{connection, POLLIN, 0};
        if (::poll(&entry, 1, kTestBoundMs) <= 0)
            break;
        ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        parser.feed(std::string_view(buffer, static_cast<size_t>(n)));
    }
    ::close(connection);
}

class SigpipeAtDefault {
public:
    SigpipeAtDefault() { m_saved = std::signal(SIGPIPE, SIG_DFL); }
    ~SigpipeAtDefault() { std::signal(SIGPIPE, m_saved); }

private:
    void (*m_saved)(int) = nullptr;
};

} // namespace

TEST(MessageClient, APeerThatClosesIsAFailedNoticeNotTheEndOfTheProgram)
{
    SigpipeAtDefault sigpipe;
    struct Case {
        const char* what;
        void (*peer)(int);
    };
    const Case cases[] = {
        {"reset at once", resetAtOnce},
        {"part read, then reset", readSomeThenClose},
        {"all read, closed without OK", readAllThenClose},
    };
    // The longest notice, so that much of it is still to go when the peer has gone.
    const std::string text(kMaxMessageText, 'x');
    for (const Case& c : cases) {
        ClosingPeer peer(c.peer);
        ASSERT_NE(peer.port(), 0);
        MessageClient client(peer.port(), kTestBoundMs);
        client.Host = "127.0.0.1";
        client.FromName = std::string(kMaxMessageSender, 'A');
        // Many rounds, so that sends land before, during and after the close.
        for (int round = 0; round < 50; ++round) {
            EXPECT_FALSE(client.send(text)) << c.what;
            EXPECT_FALSE(client.errorString().empty()) << c.what;
        }
    }
    EXPECT_GT(g_sends.load(), 0);
    EXPECT_EQ(g_sendsThatMaySignal.load(), 0) << "a send that may raise SIGPIPE";
}
