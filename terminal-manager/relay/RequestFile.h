#pragma once

// The request file TXT/T<n>.Txt as the host reads it, as pure functions: the
// request-type table (a four-byte code and the field widths that cut a request's
// payload), the field split, the two renderings of an order record's time bytes,
// the port digit that names the files, and the bytes of a list file. Everything
// counts bytes of GBK text; nothing here touches a file, a port or a lock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/RequestTypes.h"

namespace tavrin {

// The short message's receiver that stands for the host itself.
inline constexpr std::string_view kHostReceiver = "200";

// The code padded with blanks, or cut, to four bytes.
std::string FourByteCode(std::string_view text);

// The request-type table of the plain relay. Types without a row give "NOFu".
void PlainCodeForType(std::uint8_t type, TIntArr& widths, std::string& code);
// The relay in use: type 18 carries two more fields (and the fixed time layout);
// every other type as the plain table.
void FixedCodeForType(std::uint8_t type, TIntArr& widths, std::string& code);

// One blank between fields of the given widths, taken in order from the payload;
// fields are neither padded nor trimmed, bytes past the widths are dropped, no
// widths give an empty line.
std::string SplitFields(std::string_view payload, const TIntArr& widths);

// The plain rendering: from a record length of 32 on, the line's last three bytes
// become hh:mm:ss (each byte less 1, two digits).
std::string PlainOrderRecord(std::string_view line, int recordLength);
// The fixed rendering: the bytes at line positions 38 to 40 become hh:mm:ss. A line
// too short to hold them is kept as it is.
std::string FixedOrderRecord(std::string_view line);

// The payload of a short message to the host: the receiver and "01" when the
// message ends in the byte 0x01, else "02". Other receivers' payloads unchanged.
std::string ShortMessagePayload(std::string_view payload);

// Type 18's payload cut into records of recordLength bytes (the last may be
// shorter). A length of 0 or less makes the whole payload one record.
std::vector<std::string> OrderRecords(std::string_view payload, int recordLength);

// The digit that names a port's files: characters 4 and 5 of the port name, blanks
// trimmed ("Com3" gives "3").
std::string PortFileDigit(std::string_view portName);
// The number posted to the host for a port: its name's last character as a digit;
// empty when that is not a digit.
std::optional<int> PostedPortNumber(std::string_view portName);

// A list file's bytes: every line followed by CR LF.
std::string ListFileBytes(const std::vector<std::string>& lines);

} // namespace tavrin
