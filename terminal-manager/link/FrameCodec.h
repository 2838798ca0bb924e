#pragma once

// The frame format of the base-station links, in both directions:
//   00 T ~T K ~K N data(N) check FF,   check = (sum of data mod 128) + 1,
// the poll / idle answer 00 T ~T FF and the bare command 00 T ~T K ~K FF.
// 0x00 always starts and 0xFF always ends a frame, so no byte between may be
// either. Pure functions over GBK byte strings; only ParseFrame, TraceHex and
// TraceReceived hand a trace line to a sink.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal-manager/link/RequestTypes.h"

namespace tavrin {

class TraceSink;

// A frame of more than this many bytes is refused by every receiver.
inline constexpr std::size_t kMaxFrameBytes = 201;
// So the data of one frame is at most this long (201 - 8 bytes of framing).
inline constexpr std::size_t kMaxFrameData = 193;
// Text of one reply packet.
inline constexpr std::size_t kPacketTextBytes = 50;
// Width of a terminal's display row.
inline constexpr std::size_t kRowBytes = 20;

// ((sum of the bytes) mod 128) + 1.
std::uint8_t CheckByte(std::string_view data);

// K = 0: the poll 00 T ~T FF; otherwise the bare command 00 T ~T K ~K FF.
std::string BuildShortFrame(std::uint8_t T, int K);

// Replaces every 0x00 and 0xFF in text by a blank; returns how many there were.
std::size_t BlankFrameDelimiters(std::string& text);

// The five header bytes 00 T ~T K ~K followed by the data: inserts N, appends the
// check byte and FF. A 0x00 or 0xFF in the data, which would end or restart the
// frame on the line, is sent as a blank. Five bytes or fewer come back unchanged. Data beyond 193
// bytes is cut at a character boundary (and the cut logged), since a longer frame
// is refused by the receiver and N would wrap past 254.
std::string CompleteFrame(std::string_view headAndData);

// CompleteFrame of 00 T ~T K ~K 01 01, the result byte, and the text filled with
// blanks to 10 bytes (a longer text is kept whole).
std::string BuildResultFrame(std::uint8_t T, std::uint8_t K, std::uint8_t result, std::string_view text);

// The reply data frame: N = text length + 2, then packet count, packet number and
// the text (at most 50 bytes by the callers' packets).
std::string BuildDataFrame(
    std::uint8_t T, std::uint8_t K, std::uint8_t packetCount, std::uint8_t packetNumber, std::string_view text);

// The frame check without the trace. K must be 255 on entry for a normal check
// (an empty frame is accepted only when K is 0 on entry). On acceptance K is the
// type (255 for the idle answer) and payload the data bytes (the single byte FF
// for a bare command; unchanged for the idle answer). A data frame with N = 1
// (no room for its packet number) is refused.
bool CheckFrame(std::uint8_t T, std::string_view frame, std::uint8_t& K, std::string& payload);

// CheckFrame after handing the received bytes to the trace (TraceMemo) with tag, as
// TraceReceived does.
bool ParseFrame(std::uint8_t T, std::string_view frame, std::string_view tag, std::uint8_t& K, std::string& payload);

// Inserts blanks so that no double-byte character straddles a 20-byte row end.
std::string WrapDbcs(std::string_view text);

// The bytes [from, to) of a frame.
struct ByteSpan {
    std::size_t from = 0;
    std::size_t to = 0;
};

// The bytes of a frame received from a terminal that would give its password away: in
// a data frame of a type that carries one (carriesPassword), the text after the packet
// bytes, for a log-in's first packet only what follows its terminal data and waiter
// code, and the check byte, which would give away their sum. Empty for any other frame.
ByteSpan PasswordBytes(std::string_view frame);

// "0003FCFF TxCom1": every byte as two upper-case hex digits, each byte of hidden as
// "**", a blank, the tag.
std::string TraceHexLine(std::string_view bytes, std::string_view tag, ByteSpan hidden = {});
// The trace line of a frame received from a terminal: its PasswordBytes hidden.
std::string ReceivedTraceLine(std::string_view frame, std::string_view tag);
// Hand TraceHexLine (a frame sent, or bytes of another kind) and ReceivedTraceLine (a
// frame read from a line) to the memo; nothing when the memo is null.
void TraceHex(std::string_view bytes, TraceSink* memo, std::string_view tag);
void TraceReceived(std::string_view frame, TraceSink* memo, std::string_view tag);

} // namespace tavrin
