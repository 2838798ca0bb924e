#pragma once

// The 4GL's text functions over the UTF-8 strings the programs keep inside. Lengths and
// positions count the bytes of the text's GBK form and start at 1, as the programs were
// written for byte strings; a cut through a double-byte character leaves its half, which
// reads back as U+FFFD. Out-of-range arguments give the 4GL's results (empty text, 0),
// never a fault. Comparisons are case-sensitive.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace wp {

// Blanks (spaces only) removed at both ends, at the left, at the right.
std::string trim(std::string_view text);
std::string leftTrim(std::string_view text);
std::string rightTrim(std::string_view text);

// Number of GBK bytes.
long len(std::string_view text);

// Byte position (from 1) of the first `what` at or after `start`; 0 when there is none
// or `start` lies outside the text. An empty `what` is never found.
long pos(std::string_view text, std::string_view what, long start = 1);

// `length` bytes from byte `start` (from 1), the rest of the text for kRest. Empty when
// start < 1, start lies past the end or length is negative (a computed -1 included, so
// the marker for the rest is a value no length arithmetic gives).
constexpr long kRest = std::numeric_limits<long>::min();
std::string mid(std::string_view text, long start, long length = kRest);
std::string left(std::string_view text, long length);
std::string right(std::string_view text, long length);

// `length` bytes from `start` replaced by `replacement`; the text unchanged when start < 1
// or lies past the end + 1.
std::string replace(std::string_view text, long start, long length, std::string_view replacement);

// A text of `count` blanks; empty for a count below 1.
std::string space(long count);

std::string upper(std::string_view text);
std::string lower(std::string_view text);

// Whole numbers from text: leading and trailing blanks allowed, an optional sign, digits
// only. 0 when the text is not such a number or does not fit the type.
std::int16_t integerOf(std::string_view text);
std::int32_t longOf(std::string_view text);
// True when the text is a number (whole or with a decimal point, optional sign, blanks around).
bool isNumber(std::string_view text);

} // namespace wp
