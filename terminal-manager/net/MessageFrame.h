#pragma once

// The bytes of one network notice (docs/network-messages.md): 1 byte S, S bytes of
// sender name, 2 bytes L big-endian, L bytes of text. Pure functions, any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

inline constexpr std::size_t kMaxMessageSender = 255;
inline constexpr std::size_t kMaxMessageText = 4096;
// The server's whole answer to a notice it has read.
inline constexpr std::string_view kMessageAcknowledgement = "OK";

struct NetMessage {
    std::string Sender; // GBK
    std::string Text; // GBK
};

// The frame of a notice; empty when the sender or the text is too long to frame.
std::optional<std::string> EncodeMessage(std::string_view sender, std::string_view text);

// Collects the bytes of one connection until its notice is whole.
class MessageFrameParser {
public:
    enum class State { Incomplete, Complete, Invalid };

    // Takes more bytes of the connection. Bytes after a complete notice are ignored:
    // a connection carries one notice.
    State feed(std::string_view bytes);
    State state() const { return m_state; }
    // The notice, once state() is Complete.
    const NetMessage& message() const { return m_message; }

private:
    void parse();

    std::string m_buffer;
    State m_state = State::Incomplete;
    NetMessage m_message;
};

} // namespace tavrin
