#pragma once

// The host's station list 基站.Txt and terminal list 点菜机.Txt made into the port
// table, as a pure function over their lines. A station line gives its number in
// its first character and its port name in its last four; a terminal line its
// number text in its first three characters and its station in its last character
// (blanks trimmed each time; what lies between is not read).

#include <string>
#include <string_view>
#include <vector>

#include "terminal-manager/link/LinkRecords.h"

namespace tavrin {

std::string StationNumber(std::string_view stationLine);
std::string StationPortName(std::string_view stationLine);
std::string TerminalNumberText(std::string_view terminalLine);
std::string TerminalStation(std::string_view terminalLine);

// A station's port is named by the last four characters of its line, so only Com1
// to Com9 can be named: no more than nine stations can ever be polled.
inline constexpr std::size_t kMaxStations = 9;
// The terminals of one port are addressed by their numbers 1 to 254.
inline constexpr std::size_t kMaxPortTerminals = static_cast<std::size_t>(kMaxTerminalNumber);

// One port per station line, in file order, each with the terminals of its station
// in file order. Blank station lines give no port; an empty station number owns no
// terminal. A terminal line whose number is not 1 to 254 cannot be addressed on
// the wire: it is left out and recorded in the assertion log. Station lines after
// the kMaxStations-th port, and terminals of a port after its kMaxPortTerminals-th,
// are not taken (also logged).
std::vector<TMComDcj> BuildPortTable(
    const std::vector<std::string>& stationLines, const std::vector<std::string>& terminalLines);

} // namespace tavrin
