#pragma once

// The text rules of tavrin's settings file, apart from any file: the byte
// negation it is stored under, its lines, and how an entry "[" key "] ==" value
// is found, read and replaced. Keys and values are GBK byte strings and are
// compared byte for byte.

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// Each byte b becomes (256 - b) mod 256; 0x00 and 0x80 stay. Its own inverse.
std::string negateBytes(std::string_view bytes);

// Lines end at CR, LF or CR LF; a line end at the very end opens no further line.
std::vector<std::string> splitSettingLines(std::string_view text);
// Every line followed by CR LF, the last one included.
std::string joinSettingLines(const std::vector<std::string>& lines);

// The value of the first line that contains "[" key "]" anywhere: what follows its
// first "==", or the line without its first character when it holds no "==".
// Empty when no line matches.
std::string readSettingFromLines(const std::vector<std::string>& lines, std::string_view key);

// Replaces the value of the first matching line (keeping everything up to and
// including its first "==", or its first character when it has none) or appends
// "[" key "] ==" value. CR and LF in the key or value become blanks, so an entry
// stays one line.
void writeSettingToLines(std::vector<std::string>& lines, std::string_view key, std::string_view value);

// Booleans are stored "-1" and "0"; only "-1" reads as true.
bool settingIsTrue(std::string_view value);
std::string settingFromBool(bool value);

} // namespace tavrin
