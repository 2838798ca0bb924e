#include "terminal-manager/link/FrameCodec.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/TraceSink.h"

namespace tavrin {
namespace {

char byteChar(unsigned value) { return static_cast<char>(static_cast<unsigned char>(value)); }
unsigned char at(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

std::string header(std::uint8_t T, std::uint8_t K)
{
    return {'\0', byteChar(T), byteChar(255u - T), byteChar(K), byteChar(255u - K)};
}

} // namespace

std::atomic<TraceSink*> TraceMemo{nullptr};

std::uint8_t CheckByte(std::string_view data)
{
    unsigned sum = 0;
    for (char c : data)
        sum += static_cast<unsigned char>(c);
    return static_cast<std::uint8_t>(sum % 128 + 1);
}

std::string BuildShortFrame(std::uint8_t T, int K)
{
    if (K == kTypeNone)
        return {'\0', byteChar(T), byteChar(255u - T), '\xFF'};
    std::string frame = header(T, static_cast<std::uint8_t>(K));
    frame += '\xFF';
    return frame;
}

std::size_t BlankFrameDelimiters(std::string& text)
{
    std::size_t blanked = 0;
    for (char& c : text) {
        if (c == '\0' || c == '\xFF') {
            c = ' ';
            ++blanked;
        }
    }
    return blanked;
}

std::string CompleteFrame(std::string_view headAndData)
{
    if (headAndData.size() <= 5)
        return std::string(headAndData);
    std::string_view data = headAndData.substr(5);
    if (data.size() > kMaxFrameData) {
        size_t keep = platform::text::characterBoundary(data, kMaxFrameData);
        AssertLog("Frame data of " + std::to_string(data.size()) + " bytes cut to " + std::to_string(keep),
            "MultCom_Operate", 0);
        data = data.substr(0, keep);
    }
    std::string body(data);
    BlankFrameDelimiters(body);
    std::string frame(headAndData.substr(0, 5));
    frame += byteChar(static_cast<unsigned>(body.size()));
    frame.append(body);
    frame += byteChar(CheckByte(body));
    frame += '\xFF';
    return frame;
}

std::string BuildResultFrame(std::uint8_t T, std::uint8_t K, std::uint8_t result, std::string_view text)
{
    std::string frame = header(T, K);
    frame += '\x01';
    frame += '\x01';
    frame += byteChar(result);
    frame.append(text);
    if (text.size() < 10)
        frame.append(10 - text.size(), ' ');
    return CompleteFrame(frame);
}

std::string BuildDataFrame(
    std::uint8_t T, std::uint8_t K, std::uint8_t packetCount, std::uint8_t packetNumber, std::string_view text)
{
    std::string frame = header(T, K);
    frame += byteChar(packetCount);
    frame += byteChar(packetNumber);
    frame.append(text);
    return CompleteFrame(frame);
}

bool CheckFrame(std::uint8_t T, std::string_view frame, std::uint8_t& K, std::string& payload)
{
    if (frame.empty())
        return K == kTypeNone;
    K = kTypeIdle;
    if (at(frame, 0) != 0x00)
        return false;
    if (frame.size() < 2 || at(frame, 1) != T)
        return false;
    if (frame.size() < 3 || at(frame, 2) != 255 - T)
        return false;
    if (frame.size() < 4)
        return false;
    unsigned type = at(frame, 3);
    if (type == kTypeIdle)
        return true; // the idle answer; the payload stays as it was
    if (type < kTypeAck || type > kMaxFrameType)
        return false;
    K = static_cast<std::uint8_t>(type);
    if (frame.size() < 5 || at(frame, 4) != 255 - type)
        return false;
    if (frame.size() < 6 || at(frame, frame.size() - 1) != 0xFF)
        return false;
    unsigned n = at(frame, 5);
    if (n == 0xFF) {
        if (frame.size() != 6)
            return false;
        payload.assign(1, '\xFF');
        return true;
    }
    // A data frame always carries its packet count and number.
    if (n < 2 || frame.size() - 5 != n + 3)
        return false;
    std::string_view data = frame.substr(6, n);
    if (at(frame, 6 + n) != CheckByte(data))
        return false;
    payload.assign(data);
    return true;
}

bool ParseFrame(std::uint8_t T, std::string_view frame, std::string_view tag, std::uint8_t& K, std::string& payload)
{
    TraceReceived(frame, TraceMemo.load(), tag);
    return CheckFrame(T, frame, K, payload);
}

std::string WrapDbcs(std::string_view text)
{
    std::string s(text);
    // Positions count from 1, as the row arithmetic is written.
    size_t a = 1;
    while (s.size() > a) {
        bool leadPending = false;
        size_t last = std::min(s.size(), a + 19);
        for (size_t i = a; i <= last; ++i) {
            if (leadPending)
                leadPending = false;
            else if (static_cast<unsigned char>(s[i - 1]) > 0x80)
                leadPending = true;
        }
        a = std::min(s.size(), a + 20);
        if (leadPending && a % 20 == 1)
            s.insert(a - 2, 1, ' ');
    }
    return s;
}

ByteSpan PasswordBytes(std::string_view frame)
{
    // 00 T ~T K ~K N count number text... check FF
    constexpr std::size_t typeByte = 3, lengthByte = 5, packetNumberByte = 7, textStart = 8;
    // A log-in's first packet: 10 bytes of terminal data and the 4-byte waiter code come
    // before its password.
    constexpr std::size_t loginClearText = 14;
    if (frame.size() <= textStart || !carriesPassword(at(frame, typeByte)) || at(frame, lengthByte) == 0xFF)
        return {};
    std::size_t from = textStart;
    if (at(frame, typeByte) == kTypeLogin && at(frame, packetNumberByte) == 1)
        from += loginClearText;
    const std::size_t to = at(frame, frame.size() - 1) == 0xFF ? frame.size() - 1 : frame.size();
    return from < to ? ByteSpan{from, to} : ByteSpan{};
}

std::string TraceHexLine(std::string_view bytes, std::string_view tag, ByteSpan hidden)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string line;
    line.reserve(bytes.size() * 2 + 1 + tag.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        const bool shown = i < hidden.from || i >= hidden.to;
        line += shown ? digits[b >> 4] : '*';
        line += shown ? digits[b & 0x0F] : '*';
    }
    line += ' ';
    line.append(tag);
    return line;
}

std::string ReceivedTraceLine(std::string_view frame, std::string_view tag)
{
    return TraceHexLine(frame, tag, PasswordBytes(frame));
}

void TraceHex(std::string_view bytes, TraceSink* memo, std::string_view tag)
{
    if (memo && memo->accepting())
        memo->traceLine(TraceHexLine(bytes, tag));
}

void TraceReceived(std::string_view frame, TraceSink* memo, std::string_view tag)
{
    if (memo && memo->accepting())
        memo->traceLine(ReceivedTraceLine(frame, tag));
}

} // namespace tavrin
