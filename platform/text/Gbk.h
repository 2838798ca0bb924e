#pragma once

// GBK (code page 936) text as the programs keep it: byte strings whose lengths,
// positions and widths count bytes. Conversion to and from UTF-8 happens only at
// the edges (file names, the screen, literals in the source).
//
// Threads: any thread; each thread converts with converters of its own.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// Converts UTF-8 to GBK. Characters GBK cannot hold become '?'.
std::string utf8ToGbk(std::string_view utf8);

// Converts GBK to UTF-8. Bytes that are not valid GBK become U+FFFD.
std::string gbkToUtf8(std::string_view gbk);

// Strict forms: empty optional when any character does not convert.
std::optional<std::string> tryUtf8ToGbk(std::string_view utf8);
std::optional<std::string> tryGbkToUtf8(std::string_view gbk);

// True for a byte that opens a double-byte character (0x81..0xFE).
constexpr bool isLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// The largest length <= maxBytes at which the text can be cut without splitting a
// double-byte character.
std::size_t characterBoundary(std::string_view gbk, std::size_t maxBytes);

// The text cut to at most maxBytes bytes at a character boundary.
std::string cutAtCharacter(std::string_view gbk, std::size_t maxBytes);

// Blanks (0x20 only) removed at both ends / at the left / at the right.
std::string_view trimBlanks(std::string_view text);
std::string_view trimLeftBlanks(std::string_view text);
std::string_view trimRightBlanks(std::string_view text);

// ASCII letters compared without regard to case; the bytes of double-byte characters
// compared as they are.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
std::string asciiUpper(std::string_view text);
std::string asciiLower(std::string_view text);

} // namespace platform::text
