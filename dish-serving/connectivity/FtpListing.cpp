#include "dish-serving/connectivity/FtpListing.h"

#include <array>
#include <cctype>
#include <charconv>

namespace quillet::ftp {
namespace {

struct Token {
    std::string_view text;
    std::size_t begin = 0;
    std::size_t end = 0;
};

std::vector<Token> tokens(std::string_view line, std::size_t most)
{
    std::vector<Token> result;
    std::size_t i = 0;
    while (i < line.size() && result.size() < most) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        result.push_back(Token{line.substr(start, i - start), start, i});
    }
    return result;
}

bool number(std::string_view text, std::uint64_t& value)
{
    if (text.empty())
        return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

bool isMonth(std::string_view text)
{
    static constexpr std::array<std::string_view, 12> months
        = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3)
        return false;
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view m : months)
        if (lower == m)
            return true;
    return false;
}

// The name after the token at `last`. The long form puts one blank before the name,
// so only that blank goes: the blanks a name begins with, and those inside it, are
// the name's own.
std::string_view nameAfter(std::string_view line, const Token& last)
{
    std::string_view name = line.substr(last.end);
    if (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
        name.remove_prefix(1);
    return name;
}

bool parseUnix(std::string_view line, ListedEntry& entry)
{
    char type = line.empty() ? '\0' : line[0];
    if (type != '-' && type != 'd' && type != 'l')
        return false;
    std::vector<Token> t = tokens(line, 9);
    // perms links owner [group] size month day time-or-year name
    for (std::size_t m = 3; m + 2 < t.size(); ++m) {
        std::uint64_t day = 0;
        if (!isMonth(t[m].text) || !number(t[m + 1].text, day) || day < 1 || day > 31)
            continue;
        std::uint64_t size = 0;
        if (!number(t[m - 1].text, size))
            return false;
        std::string_view name = nameAfter(line, t[m + 2]);
        if (type == 'l') {
            std::size_t arrow = name.find(" -> ");
            if (arrow != std::string_view::npos)
                name = name.substr(0, arrow);
        }
        if (name.empty())
            return false;
        entry.name = std::string(name);
        entry.size = size;
        entry.directory = type == 'd';
        return true;
    }
    return false;
}

bool parseDos(std::string_view line, ListedEntry& entry)
{
    std::vector<Token> t = tokens(line, 3);
    if (t.size() < 3)
        return false;
    std::string_view date = t[0].text;
    if (date.size() < 8 || !std::isdigit(static_cast<unsigned char>(date[0])) || (date[2] != '-' && date[2] != '/'))
        return false;
    if (t[1].text.find(':') == std::string_view::npos)
        return false;
    // The short form's names begin in one column, 22 after the time, behind the size
    // (right-aligned) or "<DIR>" and their padding; a line that does not keep the
    // column has its name after one blank, as in the long form.
    constexpr std::size_t kNameColumnAfterTime = 22;
    const std::size_t column = t[1].end + kNameColumnAfterTime;
    std::string_view name = nameAfter(line, t[2]);
    if (t[2].end < column && line.size() > column
        && line.substr(t[2].end, column - t[2].end).find_first_not_of(' ') == std::string_view::npos)
        name = line.substr(column);
    if (name.empty())
        return false;
    if (t[2].text == "<DIR>") {
        entry.directory = true;
        entry.size = 0;
    } else if (number(t[2].text, entry.size)) {
        entry.directory = false;
    } else {
        return false;
    }
    entry.name = std::string(name);
    return true;
}

bool matchFrom(std::string_view p, std::string_view n)
{
    // Iterative wildcard match with one backtrack point: linear in practice.
    std::size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

} // namespace

std::vector<ListedEntry> parseListing(std::string_view listing)
{
    std::vector<ListedEntry> entries;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string_view::npos)
            end = listing.size();
        std::string_view line = listing.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ListedEntry entry;
        if (!parseUnix(line, entry) && !parseDos(line, entry))
            continue;
        if (entry.name == "." || entry.name == "..")
            continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool hasWildcards(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

bool matchesPattern(std::string_view pattern, std::string_view name)
{
    if (matchFrom(pattern, name))
        return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return matchFrom(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

std::string absolutePath(std::string_view current, std::string_view path)
{
    std::vector<std::string_view> parts;
    auto add = [&parts](std::string_view text) {
        std::size_t i = 0;
        while (i <= text.size()) {
            std::size_t slash = text.find('/', i);
            if (slash == std::string_view::npos)
                slash = text.size();
            std::string_view part = text.substr(i, slash - i);
            i = slash + 1;
            if (part.empty() || part == ".")
                continue;
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
                continue;
            }
            parts.push_back(part);
        }
    };
    if (path.empty() || path.front() != '/')
        add(current);
    add(path);
    std::string result;
    for (std::string_view part : parts)
        result += "/" + std::string(part);
    return result.empty() ? "/" : result;
}

} // namespace quillet::ftp
