#pragma once

// The client of network notices (the main form's Msg_JZ and Msg): one connection
// per notice to Host at the client's port, the frame of MessageFrame.h, then a wait
// for the server's "OK". Everything, the connection included, happens within the
// client's time limit; the name lookup of Host uses the system resolver.
//
// Threads: an object is used by one thread at a time; send() blocks that thread
// for at most the time limit plus the name lookup.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

class MessageClient {
public:
    MessageClient(std::uint16_t port, double timeLimitMs)
        : m_port(port)
        , m_timeLimitMs(timeLimitMs)
    {
    }

    std::string Host; // a computer name or an address
    std::string FromName; // the sender name the notice carries

    // Sends the text; true once the server answered "OK". Otherwise false, with
    // the reason in errorString().
    bool send(std::string_view text);

    std::uint16_t port() const { return m_port; }
    void setPort(std::uint16_t port) { m_port = port; }
    const std::string& errorString() const { return m_error; }

private:
    std::uint16_t m_port;
    double m_timeLimitMs;
    std::string m_error;
};

} // namespace tavrin
