#pragma once

// A TCP socket listening on a port that never accepts: connections wait in its
// backlog unanswered, and the port is taken for anyone else. Closed by the
// destructor.
//
// By default the system chooses the port. A test that frees the port and expects
// its program to take it then asks for one below the system's range of ephemeral
// ports: the system hands those to nobody by itself, so another test's bind to
// port 0 or outgoing connection cannot take the freed port meanwhile.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>

namespace testsupport {

class ListeningSocket {
public:
    enum class Scope { Loopback, AllAddresses };
    enum class Port { SystemsChoice, BelowTheEphemeralRange };

    explicit ListeningSocket(Scope scope = Scope::Loopback, Port port = Port::SystemsChoice)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        if (port == Port::SystemsChoice) {
            listenOn(scope, 0);
            return;
        }
        // From 10000 up to the range's first port, tried at random until one is free.
        unsigned first = 32768;
        std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> first;
        if (first <= 10001)
            return;
        std::mt19937 random(std::random_device{}());
        std::uniform_int_distribution<unsigned> pick(10000, first - 1);
        for (int tries = 0; tries < 500 && m_port == 0; ++tries)
            listenOn(scope, static_cast<std::uint16_t>(pick(random)));
    }
    ~ListeningSocket() { ::close(m_fd); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    // 0 when the socket could not be set up.
    std::uint16_t port() const { return m_port; }

private:
    void listenOn(Scope scope, std::uint16_t port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(scope == Scope::Loopback ? INADDR_LOOPBACK : INADDR_ANY);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_fd, 4) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }

    int m_fd;
    std::uint16_t m_port = 0;
};

// A port free at this moment that no other program is given by the system meanwhile
// (below the ephemeral range), for a program a test starts to listen on; 0 when none.
inline std::uint16_t freePortForAProgram()
{
    return ListeningSocket(ListeningSocket::Scope::AllAddresses, ListeningSocket::Port::BelowTheEphemeralRange).port();
}

} // namespace testsupport
