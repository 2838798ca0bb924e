#pragma once

// The rules of the sold-out editor that need no window: the dish code a typed key stands
// for, the category code of a category item, the search pattern of a typed text and the
// flag updates a save sends.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

// The typed key trimmed; a key of digits only shorter than 5 characters gets zeros in
// front up to 5 ("7" -> "00007"). "1.5", "-3" and "ab" stay as they are.
std::string padDishCode(std::string_view typed);

// The code of a category item "[code] name": the trimmed text between the leading
// character and the first "]", when that "]" stands at position 3 or later. None for the
// empty item and for an item without a code between the brackets.
std::optional<std::string> categoryCodeOf(std::string_view itemText);

// A LIKE pattern that matches the texts containing `text`, for `LIKE ? ESCAPE '\'`: the
// typed "%", "_" and "\" stand for themselves.
std::string containsPattern(std::string_view text);

struct SoldOutUpdate {
    std::string cpbm;
    std::string gqbz; // "1" sold out, "0" available again
};

// What a save writes: "1" for each edited code that the loaded list does not hold, then
// "0" for each loaded code that the edited list no longer holds; each loaded row pairs
// with one edited row of its code. Codes keep their list order.
std::vector<SoldOutUpdate> soldOutSaveDiff(
    const std::vector<std::string>& editedCodes, const std::vector<std::string>& loadedCodes);

} // namespace quillet
