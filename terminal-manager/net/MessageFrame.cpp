#include "terminal-manager/net/MessageFrame.h"

namespace tavrin {

std::optional<std::string> EncodeMessage(std::string_view sender, std::string_view text)
{
    if (sender.size() > kMaxMessageSender || text.size() > kMaxMessageText)
        return std::nullopt;
    std::string frame;
    frame.reserve(3 + sender.size() + text.size());
    frame.push_back(static_cast<char>(sender.size()));
    frame.append(sender);
    frame.push_back(static_cast<char>((text.size() >> 8) & 0xFF));
    frame.push_back(static_cast<char>(text.size() & 0xFF));
    frame.append(text);
    return frame;
}

MessageFrameParser::State MessageFrameParser::feed(std::string_view bytes)
{
    if (m_state != State::Incomplete)
        return m_state;
    m_buffer.append(bytes);
    parse();
    return m_state;
}

void MessageFrameParser::parse()
{
    if (m_buffer.empty())
        return;
    const std::size_t senderLength = static_cast<unsigned char>(m_buffer[0]);
    const std::size_t lengthAt = 1 + senderLength;
    if (m_buffer.size() < lengthAt + 2)
        return;
    const std::size_t textLength = (static_cast<std::size_t>(static_cast<unsigned char>(m_buffer[lengthAt])) << 8)
        | static_cast<unsigned char>(m_buffer[lengthAt + 1]);
    // Refused as soon as the length is known, so a sender never gets to push the
    // text it announced.
    if (textLength > kMaxMessageText) {
        m_state = State::Invalid;
        m_buffer.clear();
        return;
    }
    const std::size_t textAt = lengthAt + 2;
    if (m_buffer.size() < textAt + textLength)
        return;
    m_message.Sender = m_buffer.substr(1, senderLength);
    m_message.Text = m_buffer.substr(textAt, textLength);
    m_state = State::Complete;
    m_buffer.clear();
}

} // namespace tavrin
