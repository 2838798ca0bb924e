#include "terminal-manager/app/NumberText.h"

#include "platform/text/Gbk.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace tavrin {
namespace {

constexpr int kSignificantDigits = 15;

// Digits and decimal exponent of value (> 0) rounded to 15 significant digits,
// trailing zeros removed: 1234.5 gives ("12345", 3).
std::pair<std::string, int> significantDigits(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, value);
    std::string text(buffer);
    size_t e = text.find('e');
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    int exponent = std::stoi(text.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return {digits, exponent};
}

std::string generalForm(double value)
{
    if (value == 0)
        return "0";
    auto [digits, exponent] = significantDigits(value);
    if (exponent + 1 > kSignificantDigits || exponent < -5) {
        std::string text = digits.substr(0, 1);
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        return text + "E" + std::to_string(exponent);
    }
    if (exponent < 0)
        return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    size_t integerDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= integerDigits)
        return digits + std::string(integerDigits - digits.size(), '0');
    return digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

} // namespace

bool IsNumberText(std::string_view text)
{
    std::string_view trimmed = platform::text::trimBlanks(text);
    int dots = 0;
    for (char c : trimmed) {
        if (c == '.') {
            if (++dots > 1)
                return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return !trimmed.empty();
}

std::string NormalizeNumber(std::string_view text)
{
    if (!IsNumberText(text))
        return "0";
    std::string_view trimmed = platform::text::trimBlanks(text);
    if (trimmed == ".")
        return "0";
    // from_chars ignores the locale, so a GUI's locale cannot change the decimal point.
    std::string number = trimmed.front() == '.' ? "0" + std::string(trimmed) : std::string(trimmed);
    double value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return "0";
    return generalForm(value);
}

std::string PadNumber(std::string_view text, int width)
{
    std::string trimmed(platform::text::trimBlanks(text));
    if (trimmed.empty())
        return trimmed;
    if (width == 0)
        width = trimmed.size() > 4 ? 7 : 4;
    if (width < 0 || trimmed.size() >= static_cast<size_t>(width))
        return trimmed;
    return std::string(static_cast<size_t>(width) - trimmed.size(), '0') + trimmed;
}

void QuickSortInts(std::vector<std::int32_t>& integers, int first, int last)
{
    if (first < 0 || last >= static_cast<int>(integers.size()) || first >= last)
        return;
    int i = first;
    int j = last;
    std::int32_t pivot = integers[static_cast<size_t>(first + (last - first) / 2)];
    while (i <= j) {
        while (integers[static_cast<size_t>(i)] < pivot)
            ++i;
        while (integers[static_cast<size_t>(j)] > pivot)
            --j;
        if (i <= j) {
            std::swap(integers[static_cast<size_t>(i)], integers[static_cast<size_t>(j)]);
            ++i;
            --j;
        }
    }
    QuickSortInts(integers, first, j);
    QuickSortInts(integers, i, last);
}

} // namespace tavrin
