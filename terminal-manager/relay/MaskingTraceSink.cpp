#include "terminal-manager/relay/MaskingTraceSink.h"

#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/RequestTypes.h"

namespace tavrin {

namespace {

constexpr std::size_t kTypeByte = 3;
constexpr std::size_t kCountByte = 5;
constexpr std::size_t kPacketNumberByte = 7;
constexpr std::size_t kTextStart = 8;
// A log-in's first packet: 10 bytes of terminal data and the 4-byte waiter code
// come before its password.
constexpr std::size_t kLoginClearText = 14;

int hexValue(std::string_view hex, std::size_t byteIndex)
{
    auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    int high = digit(hex[2 * byteIndex]);
    int low = digit(hex[2 * byteIndex + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

} // namespace

std::string MaskPasswordTrace(std::string_view line)
{
    std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || line.substr(blank + 1, 2) != "Rx")
        return std::string(line);
    std::string_view hex = line.substr(0, blank);
    std::size_t bytes = hex.size() / 2;
    if (bytes <= kTextStart)
        return std::string(line);
    int type = hexValue(hex, kTypeByte);
    if (!carriesPassword(type) || hexValue(hex, kCountByte) == 0xFF)
        return std::string(line);
    std::size_t maskFrom = kTextStart;
    if (type == kTypeLogin && hexValue(hex, kPacketNumberByte) == 1)
        maskFrom += kLoginClearText;
    std::size_t maskTo = hexValue(hex, bytes - 1) == 0xFF ? bytes - 1 : bytes;
    std::string masked(line);
    for (std::size_t i = maskFrom; i < maskTo; ++i)
        masked.replace(2 * i, 2, "**");
    return masked;
}

} // namespace tavrin
