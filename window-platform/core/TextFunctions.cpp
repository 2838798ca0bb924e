#include "window-platform/core/TextFunctions.h"

#include "platform/text/Gbk.h"

#include <charconv>
#include <limits>

namespace wp {
namespace {

using platform::text::gbkToUtf8;
using platform::text::utf8ToGbk;

// Bytes [start-1, start-1+length) of the GBK form; `length` already clipped.
std::string gbkSlice(const std::string& gbk, std::size_t offset, std::size_t length)
{
    return gbkToUtf8(std::string_view(gbk).substr(offset, length));
}

template <typename Int> Int wholeNumberOf(std::string_view text)
{
    std::string_view t = platform::text::trimBlanks(text);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    Int value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || error != std::errc() || end != t.data() + t.size())
        return 0;
    return value;
}

} // namespace

std::string trim(std::string_view text) { return std::string(platform::text::trimBlanks(text)); }
std::string leftTrim(std::string_view text) { return std::string(platform::text::trimLeftBlanks(text)); }
std::string rightTrim(std::string_view text) { return std::string(platform::text::trimRightBlanks(text)); }

long len(std::string_view text) { return static_cast<long>(utf8ToGbk(text).size()); }

long pos(std::string_view text, std::string_view what, long start)
{
    const std::string gbk = utf8ToGbk(text);
    if (what.empty() || start < 1 || static_cast<std::size_t>(start) > gbk.size())
        return 0;
    const std::size_t found = gbk.find(utf8ToGbk(what), static_cast<std::size_t>(start) - 1);
    return found == std::string::npos ? 0 : static_cast<long>(found) + 1;
}

std::string mid(std::string_view text, long start, long length)
{
    const std::string gbk = utf8ToGbk(text);
    if (start < 1 || static_cast<std::size_t>(start) > gbk.size() || (length < 0 && length != kRest))
        return {};
    const std::size_t offset = static_cast<std::size_t>(start) - 1;
    const std::size_t available = gbk.size() - offset;
    const std::size_t count = length == kRest ? available : std::min(available, static_cast<std::size_t>(length));
    return gbkSlice(gbk, offset, count);
}

std::string left(std::string_view text, long length)
{
    if (length <= 0)
        return {};
    const std::string gbk = utf8ToGbk(text);
    return gbkSlice(gbk, 0, std::min(gbk.size(), static_cast<std::size_t>(length)));
}

std::string right(std::string_view text, long length)
{
    if (length <= 0)
        return {};
    const std::string gbk = utf8ToGbk(text);
    const std::size_t count = std::min(gbk.size(), static_cast<std::size_t>(length));
    return gbkSlice(gbk, gbk.size() - count, count);
}

std::string replace(std::string_view text, long start, long length, std::string_view replacement)
{
    std::string gbk = utf8ToGbk(text);
    if (start < 1 || length < 0 || static_cast<std::size_t>(start) > gbk.size() + 1)
        return std::string(text);
    const std::size_t offset = static_cast<std::size_t>(start) - 1;
    const std::size_t count = std::min(gbk.size() - offset, static_cast<std::size_t>(length));
    gbk.replace(offset, count, utf8ToGbk(replacement));
    return gbkToUtf8(gbk);
}

std::string space(long count) { return count < 1 ? std::string() : std::string(static_cast<std::size_t>(count), ' '); }

std::string upper(std::string_view text) { return platform::text::asciiUpper(text); }
std::string lower(std::string_view text) { return platform::text::asciiLower(text); }

std::int16_t integerOf(std::string_view text) { return wholeNumberOf<std::int16_t>(text); }
std::int32_t longOf(std::string_view text) { return wholeNumberOf<std::int32_t>(text); }

bool isNumber(std::string_view text)
{
    std::string_view t = platform::text::trimBlanks(text);
    if (!t.empty() && (t.front() == '+' || t.front() == '-'))
        t.remove_prefix(1);
    bool digits = false;
    bool point = false;
    for (char c : t) {
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

} // namespace wp
