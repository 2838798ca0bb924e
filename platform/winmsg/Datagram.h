#pragma once

// The wire formats of window messages, as pure functions: the 24-byte message
// datagram, the 8-byte reply, and the three-line `<handle>.win` description.
// Everything here is little-endian regardless of the host, so a peer written in
// another language reads the same bytes.
//
// Threads: pure functions; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform::winmsg {

// Window handles are decimal numbers 1..2^31-1; 0 means "no window".
using WindowHandle = std::int32_t;
constexpr WindowHandle NoWindow = 0;
constexpr WindowHandle MaxWindowHandle = 0x7FFFFFFF;

constexpr bool isValidHandle(std::int64_t handle) { return handle >= 1 && handle <= MaxWindowHandle; }

enum class Kind : std::uint32_t { Posted = 0, Sent = 1 };

struct Message {
    std::uint32_t message = 0;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;

    bool operator==(const Message&) const = default;
};

constexpr std::size_t DatagramSize = 24;
constexpr std::size_t ReplySize = 8;

std::array<unsigned char, DatagramSize> encodeDatagram(const Message& message, Kind kind);

struct Datagram {
    Message message;
    Kind kind = Kind::Posted;
};

// Empty unless the bytes are exactly one datagram of a known kind.
std::optional<Datagram> decodeDatagram(std::string_view bytes);

std::array<unsigned char, ReplySize> encodeReply(std::int64_t value);
std::optional<std::int64_t> decodeReply(std::string_view bytes);

struct WindowInfo {
    WindowHandle handle = NoWindow;
    std::string className;
    std::string title;
    pid_t pid = 0;
};

// "class\ntitle\npid\n". Class and title may not hold a line break.
std::optional<std::string> formatWindowInfo(const WindowInfo& info);
// Reads the three lines (LF or CR LF); empty when the file is malformed.
std::optional<WindowInfo> parseWindowInfo(std::string_view text, WindowHandle handle);

// The handle named by a file name "<handle><suffix>", or NoWindow.
WindowHandle handleFromFileName(std::string_view name, std::string_view suffix);

} // namespace platform::winmsg
