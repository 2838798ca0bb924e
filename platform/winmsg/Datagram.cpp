#include "platform/winmsg/Datagram.h"

#include <charconv>
#include <limits>

namespace platform::winmsg {

namespace {

template <std::size_t N>
void putLittleEndian(std::array<unsigned char, N>& out, std::size_t at, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t getLittleEndian(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

bool holdsLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string_view nextLine(std::string_view& rest, bool& found)
{
    auto end = rest.find('\n');
    found = end != std::string_view::npos;
    std::string_view line = rest.substr(0, found ? end : rest.size());
    rest.remove_prefix(found ? end + 1 : rest.size());
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

std::array<unsigned char, DatagramSize> encodeDatagram(const Message& message, Kind kind)
{
    std::array<unsigned char, DatagramSize> out{};
    putLittleEndian(out, 0, message.message, 4);
    putLittleEndian(out, 4, static_cast<std::uint32_t>(kind), 4);
    putLittleEndian(out, 8, static_cast<std::uint64_t>(message.wParam), 8);
    putLittleEndian(out, 16, static_cast<std::uint64_t>(message.lParam), 8);
    return out;
}

std::optional<Datagram> decodeDatagram(std::string_view bytes)
{
    if (bytes.size() != DatagramSize)
        return std::nullopt;
    auto kind = static_cast<std::uint32_t>(getLittleEndian(bytes, 4, 4));
    if (kind != static_cast<std::uint32_t>(Kind::Posted) && kind != static_cast<std::uint32_t>(Kind::Sent))
        return std::nullopt;
    Datagram datagram;
    datagram.message.message = static_cast<std::uint32_t>(getLittleEndian(bytes, 0, 4));
    datagram.kind = static_cast<Kind>(kind);
    datagram.message.wParam = static_cast<std::int64_t>(getLittleEndian(bytes, 8, 8));
    datagram.message.lParam = static_cast<std::int64_t>(getLittleEndian(bytes, 16, 8));
    return datagram;
}

std::array<unsigned char, ReplySize> encodeReply(std::int64_t value)
{
    std::array<unsigned char, ReplySize> out{};
    putLittleEndian(out, 0, static_cast<std::uint64_t>(value), 8);
    return out;
}

std::optional<std::int64_t> decodeReply(std::string_view bytes)
{
    if (bytes.size() != ReplySize)
        return std::nullopt;
    return static_cast<std::int64_t>(getLittleEndian(bytes, 0, 8));
}

std::optional<std::string> formatWindowInfo(const WindowInfo& info)
{
    if (holdsLineBreak(info.className) || holdsLineBreak(info.title))
        return std::nullopt;
    return info.className + "\n" + info.title + "\n" + std::to_string(info.pid) + "\n";
}

std::optional<WindowInfo> parseWindowInfo(std::string_view text, WindowHandle handle)
{
    bool found = false;
    WindowInfo info;
    info.handle = handle;
    info.className = std::string(nextLine(text, found));
    if (!found)
        return std::nullopt;
    info.title = std::string(nextLine(text, found));
    if (!found)
        return std::nullopt;
    std::string_view pidText = nextLine(text, found);
    if (!text.empty())
        return std::nullopt;
    long pid = 0;
    auto [end, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    // A process id is 1 .. 2^31 - 1: anything else would wrap into another process,
    // or into -1, for which kill(-1, 0) would make the window look alive for ever.
    if (error != std::errc() || end != pidText.data() + pidText.size() || pid <= 0
        || pid > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    info.pid = static_cast<pid_t>(pid);
    return info;
}

WindowHandle handleFromFileName(std::string_view name, std::string_view suffix)
{
    if (name.size() <= suffix.size() || !name.ends_with(suffix))
        return NoWindow;
    std::string_view digits = name.substr(0, name.size() - suffix.size());
    if (digits.front() == '0')
        return NoWindow;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || !isValidHandle(value))
        return NoWindow;
    return static_cast<WindowHandle>(value);
}

} // namespace platform::winmsg
