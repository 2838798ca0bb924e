#pragma once

// The host's short messages for the terminals: the first line of TXT/DX.Txt laid
// out by position (1-3 sender, 5-7 receiving terminal, 9.. text) becomes one
// short-message frame queued on every terminal of that number, on every port. The
// polling cycle then tells the terminal that a message waits. Texts are GBK.
//
// A frame carries at most 193 data bytes, so the text is cut (at a character
// boundary, and logged) to what fits after the packet bytes and the sender; a
// receiver that no frame can address (not 1..254) queues nothing and is logged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal-manager/relay/ListFileReader.h"

namespace tavrin {

class TerminalTable;

// The wrapped text of one short message is at most this long: 193 data bytes less
// the packet total, the packet number and the 3-byte sender.
inline constexpr std::size_t kMaxShortMessageText = 188;

// What of DX.Txt can count: its first line, up to the text a frame carries (the
// text starts after 8 bytes) and a display row of 20 bytes more, so a character cut
// there is never one that shows.
inline constexpr std::size_t kShortMessageLineBytes = 8 + kMaxShortMessageText + 20;
inline constexpr ListLimit kShortMessageFileLimit{1, kShortMessageLineBytes, kShortMessageLineBytes};

struct HostMessageLine {
    int receiver = 0; // positions 5-7 as a number, 0 when they are not one
    std::string sender; // positions 1-3, trimmed, filled with blanks to 3 bytes
    std::string text; // from position 9
};

HostMessageLine parseHostMessageLine(std::string_view line);

// The complete frame for receiver R (1..254), the text wrapped into display rows
// and cut to kMaxShortMessageText. Empty for a receiver out of range.
std::optional<std::string> buildShortMessageFrame(const HostMessageLine& message);

// Queues the frame on every matching terminal of the table (QueueShortMessage);
// returns how many terminals got it.
int QueueHostMessage(TerminalTable& table, std::string_view line);

// Loads TXT/DX.Txt, queues its first line, and deletes the file whether or not it
// could be read. Throws like LoadTxtList when the folder cannot be created (the
// file is then left in place).
int TakeHostShortMessage(TerminalTable& table);

} // namespace tavrin
