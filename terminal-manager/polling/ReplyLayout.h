#pragma once

// Reply text as a terminal shows it: rows of exactly 20 bytes (a double-byte character
// never split between two rows), cut into packets of 50 bytes, four packets to a
// screen. Pure arithmetic; the polling cycle keeps the packets in the terminal record
// and sends them.

#include <string>
#include <string_view>
#include <vector>

#include "terminal-manager/link/FrameCodec.h"

namespace tavrin {

struct TTwoFlds;

constexpr int kPacketsPerScreen = 4;
// The packet count travels as one byte that is never 0 or 0xFF.
constexpr std::size_t kMaxReplyPackets = 254;

// One answer line as display rows: text and value right-aligned in one row when they
// fit, else wrapped and padded to whole rows.
std::string AnswerLineRows(std::string_view text, std::string_view value);

// The rows of all lines cut into packets; at most kMaxReplyPackets (the cut is logged).
std::vector<std::string> LayoutPackets(const std::vector<TTwoFlds>& lines);

// A plain text, wrapped at row ends, cut into packets (also capped).
std::vector<std::string> TextPackets(std::string_view text);

// Packet index to send from on "previous screen" / "next screen", given the index of
// the next packet to send (that is, just behind the screen on view).
int PreviousScreenIndex(int packetIndex);
int NextScreenIndex(int packetIndex, int packetCount);

} // namespace tavrin
