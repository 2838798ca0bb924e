#include "dish-serving/connectivity/CommDcb.h"

#include <cctype>
#include <charconv>
#include <string>
#include <vector>

namespace quillet {
namespace {

using platform::serial::LineSettings;
using platform::serial::Parity;
using platform::serial::StopBits;

std::string_view trim(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text)
{
    std::string result;
    for (char c : text)
        result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool integer(std::string_view text, int& value)
{
    if (text.empty())
        return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

bool baud(std::string_view text, LineSettings& s) { return integer(text, s.baudRate) && s.baudRate > 0; }

bool parity(std::string_view text, LineSettings& s)
{
    std::string p = lower(text);
    if (p == "n")
        s.parity = Parity::None;
    else if (p == "e")
        s.parity = Parity::Even;
    else if (p == "o")
        s.parity = Parity::Odd;
    else if (p == "m")
        s.parity = Parity::Mark;
    else if (p == "s")
        s.parity = Parity::Space;
    else
        return false;
    return true;
}

bool dataBits(std::string_view text, LineSettings& s)
{
    return integer(text, s.dataBits) && s.dataBits >= 5 && s.dataBits <= 8;
}

bool stopBits(std::string_view text, LineSettings& s)
{
    if (text == "1")
        s.stopBits = StopBits::One;
    else if (text == "1.5")
        s.stopBits = StopBits::OnePointFive;
    else if (text == "2")
        s.stopBits = StopBits::Two;
    else
        return false;
    return true;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(trim(text.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::optional<LineSettings> positional(std::string_view text)
{
    std::vector<std::string_view> parts = split(text, ',');
    if (parts.size() != 4 && parts.size() != 5)
        return std::nullopt;
    LineSettings s;
    if (!baud(parts[0], s) || !parity(parts[1], s) || !dataBits(parts[2], s) || !stopBits(parts[3], s))
        return std::nullopt;
    if (parts.size() == 5) {
        std::string flow = lower(parts[4]);
        if (flow == "x")
            s.xonXoff = true;
        else if (flow == "p")
            s.rtsCts = true;
        else
            return std::nullopt;
    }
    return s;
}

std::optional<LineSettings> keyed(std::string_view text)
{
    LineSettings s;
    s.parity = Parity::None;
    s.dataBits = 8;
    s.stopBits = StopBits::One;
    bool seen[5] = {};
    bool any = false;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size())
            break;
        std::size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        std::string_view item = text.substr(i, end - i);
        i = end;
        std::size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        std::string key = lower(item.substr(0, equals));
        std::string_view value = item.substr(equals + 1);
        static constexpr std::string_view keys[] = {"baud", "parity", "data", "stop", "xon"};
        int k = 0;
        while (k < 5 && keys[k] != key)
            ++k;
        if (k == 5 || seen[k])
            return std::nullopt;
        seen[k] = true;
        any = true;
        bool ok = false;
        switch (k) {
        case 0:
            ok = baud(value, s);
            break;
        case 1:
            ok = parity(value, s);
            break;
        case 2:
            ok = dataBits(value, s);
            break;
        case 3:
            ok = stopBits(value, s);
            break;
        default: {
            std::string v = lower(value);
            ok = v == "on" || v == "off";
            s.xonXoff = v == "on";
        }
        }
        if (!ok)
            return std::nullopt;
    }
    if (!any || !seen[0])
        return std::nullopt;
    return s;
}

} // namespace

std::optional<LineSettings> BuildCommDCBA(std::string_view settings)
{
    std::string_view text = trim(settings);
    if (text.empty())
        return std::nullopt;
    if (text.find('=') != std::string_view::npos)
        return keyed(text);
    return positional(text);
}

} // namespace quillet
