#pragma once

// Number checks of the terminal manager. They keep no state and may run on any
// thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// Trimmed of blanks, not empty, only the digits 0-9 and at most one ".".
bool IsNumberText(std::string_view text);

// The value of a number text in its shortest general form (15 significant digits,
// no leading or trailing zeros, exponent form above 15 integer digits or below
// 0.00001); "0" when the text is not a number.
std::string NormalizeNumber(std::string_view text);

// The trimmed text padded on the left with "0" to width (0: 7 when the text is
// longer than 4, else 4); a text at least as long is returned trimmed.
std::string PadNumber(std::string_view text, int width);

// Sorts integers[first..last] ascending in place (quicksort, middle pivot).
void QuickSortInts(std::vector<std::int32_t>& integers, int first, int last);

} // namespace tavrin
