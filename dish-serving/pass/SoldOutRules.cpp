#include "dish-serving/pass/SoldOutRules.h"

#include "window-platform/core/TextFunctions.h"

#include <algorithm>

namespace quillet {

namespace {
constexpr std::size_t kPaddedCodeLength = 5;
}

std::string padDishCode(std::string_view typed)
{
    std::string key = wp::trim(typed);
    const bool digitsOnly
        = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digitsOnly && key.size() < kPaddedCodeLength)
        key.insert(0, kPaddedCodeLength - key.size(), '0');
    return key;
}

std::optional<std::string> categoryCodeOf(std::string_view itemText)
{
    const std::string text = wp::trim(itemText);
    if (text.empty())
        return std::nullopt;
    const long bracket = wp::pos(text, "]");
    if (bracket < 3)
        return std::nullopt;
    std::string code = wp::trim(wp::mid(text, 2, bracket - 2));
    if (code.empty())
        return std::nullopt;
    return code;
}

std::string containsPattern(std::string_view text)
{
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

std::vector<SoldOutUpdate> soldOutSaveDiff(
    const std::vector<std::string>& editedCodes, const std::vector<std::string>& loadedCodes)
{
    std::vector<std::string> loadedLeft = loadedCodes;
    std::vector<SoldOutUpdate> updates;
    for (const std::string& code : editedCodes) {
        const auto loaded = std::find(loadedLeft.begin(), loadedLeft.end(), code);
        if (loaded != loadedLeft.end())
            loadedLeft.erase(loaded);
        else
            updates.push_back({code, "1"});
    }
    for (const std::string& code : loadedLeft)
        updates.push_back({code, "0"});
    return updates;
}

} // namespace quillet
