#include "platform/ini/IniFile.h"

#include "platform/fs/AtomicFile.h"
#include "platform/fs/DiskFault.h"
#include "platform/fs/WholeFile.h"
#include "platform/text/Gbk.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::ini {
namespace {

using platform::text::equalsIgnoringAsciiCase;

struct Line {
    size_t begin = 0; // offset of the first byte of the line
    size_t end = 0; // offset just past the line's text (before its line end)
    size_t next = 0; // offset of the next line
};

std::vector<Line> splitLines(std::string_view text)
{
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        size_t eol = text.find_first_of("\r\n", pos);
        if (eol == std::string_view::npos) {
            line.end = line.next = text.size();
        } else {
            line.end = eol;
            line.next = eol + 1;
            if (text[eol] == '\r' && eol + 1 < text.size() && text[eol + 1] == '\n')
                line.next = eol + 2;
        }
        lines.push_back(line);
        pos = line.next;
    }
    return lines;
}

std::string_view trimSpace(std::string_view s)
{
    size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// The section name of a header line, or nothing when the line is not one.
std::optional<std::string_view> sectionOf(std::string_view line)
{
    line = trimSpace(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    size_t close = line.find(']');
    std::string_view name = close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1);
    return trimSpace(name);
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

std::optional<Entry> entryOf(std::string_view line)
{
    std::string_view trimmed = trimSpace(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[')
        return std::nullopt;
    size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    Entry e{trimSpace(trimmed.substr(0, eq)), trimSpace(trimmed.substr(eq + 1))};
    if (e.value.size() >= 2 && (e.value.front() == '"' || e.value.front() == '\'') && e.value.back() == e.value.front())
        e.value = e.value.substr(1, e.value.size() - 2);
    return e;
}

std::string_view lineEndOf(std::string_view text)
{
    size_t eol = text.find_first_of("\r\n");
    if (eol != std::string_view::npos && text[eol] == '\n')
        return "\n";
    return "\r\n";
}

bool holdsLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isQuote(char c) { return c == '"' || c == '\''; }
bool hasOuterBlank(std::string_view s) { return !s.empty() && (isBlank(s.front()) || isBlank(s.back())); }

// Where a section lies: its header line and the lines up to the next header.
struct SectionSpan {
    size_t header = 0;
    size_t firstLine = 0;
    size_t endLine = 0; // one past the section's last line
};

std::optional<SectionSpan> findSection(std::string_view text, const std::vector<Line>& lines, std::string_view section)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = sectionOf(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
        if (!name || !equalsIgnoringAsciiCase(*name, section))
            continue;
        SectionSpan span{i, i + 1, lines.size()};
        for (size_t j = i + 1; j < lines.size(); ++j) {
            if (sectionOf(text.substr(lines[j].begin, lines[j].end - lines[j].begin))) {
                span.endLine = j;
                break;
            }
        }
        return span;
    }
    return std::nullopt;
}

// A file read whole, split into lines, with where one section lies in it.
struct FileSection {
    std::string text;
    std::vector<Line> lines;
    SectionSpan span;
};

// The file at `path` and its section `section`; nothing when the file cannot be read
// or has no such section.
std::optional<FileSection> readFileSection(const std::string& path, std::string_view section)
{
    auto text = platform::fs::readWholeFile(path);
    if (!text)
        return std::nullopt;
    auto lines = splitLines(*text);
    auto span = findSection(*text, lines, section);
    if (!span)
        return std::nullopt;
    return FileSection{std::move(*text), std::move(lines), *span};
}

std::string_view lineText(std::string_view text, const Line& line)
{
    return text.substr(line.begin, line.end - line.begin);
}

std::optional<size_t> findKeyLine(
    std::string_view text, const std::vector<Line>& lines, const SectionSpan& span, std::string_view key)
{
    for (size_t i = span.firstLine; i < span.endLine; ++i) {
        auto e = entryOf(lineText(text, lines[i]));
        if (e && equalsIgnoringAsciiCase(e->key, key))
            return i;
    }
    return std::nullopt;
}

std::string removeLines(std::string_view text, const std::vector<Line>& lines, size_t first, size_t end)
{
    size_t from = lines[first].begin;
    size_t to = end < lines.size() ? lines[end].begin : text.size();
    return std::string(text.substr(0, from)) + std::string(text.substr(to));
}

} // namespace

std::optional<std::string> refusal(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string sectionName = "the section name \"" + std::string(section) + "\" ";
    const std::string keyName = "the key \"" + std::string(key) + "\" ";
    if (holdsLineBreak(section))
        return sectionName + "holds a line break";
    if (section.find(']') != std::string_view::npos)
        return sectionName + "holds \"]\"";
    if (hasOuterBlank(section))
        return sectionName + "begins or ends with a blank";
    if (holdsLineBreak(key))
        return keyName + "holds a line break";
    if (!key.empty() && (key.front() == '[' || key.front() == ';'))
        return keyName + "begins with \"" + key.front() + "\"";
    if (key.find('=') != std::string_view::npos)
        return keyName + "holds \"=\"";
    if (hasOuterBlank(key))
        return keyName + "begins or ends with a blank";
    if (holdsLineBreak(value))
        return "the value of " + keyName + "holds a line break";
    return std::nullopt;
}

std::string storedValue(std::string_view value, Quoting quoting)
{
    const bool changedByARead = !value.empty()
        && (isBlank(value.front()) || isBlank(value.back()) || isQuote(value.front()) || isQuote(value.back()));
    if (quoting == Quoting::Always || changedByARead)
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

std::string readStringFromText(std::string_view fileText, std::string_view section, std::string_view key,
    std::string_view defaultValue, bool* found)
{
    if (found)
        *found = false;
    auto lines = splitLines(fileText);
    auto span = findSection(fileText, lines, section);
    if (!span)
        return std::string(defaultValue);
    auto keyLine = findKeyLine(fileText, lines, *span, key);
    if (!keyLine)
        return std::string(defaultValue);
    if (found)
        *found = true;
    return std::string(entryOf(lineText(fileText, lines[*keyLine]))->value);
}

std::optional<std::string> writeStringToText(
    std::string_view fileText, std::string_view section, std::string_view key, std::string_view value, Quoting quoting)
{
    if (refusal(section, key, value))
        return std::nullopt;
    std::string_view eol = lineEndOf(fileText);
    std::string entry = std::string(key) + "=" + storedValue(value, quoting);
    auto lines = splitLines(fileText);
    auto span = findSection(fileText, lines, section);
    if (!span) {
        std::string out(fileText);
        if (!out.empty() && out.back() != '\n' && out.back() != '\r')
            out += eol;
        out += "[" + std::string(section) + "]" + std::string(eol) + entry + std::string(eol);
        return out;
    }
    if (auto keyLine = findKeyLine(fileText, lines, *span, key)) {
        const Line& line = lines[*keyLine];
        return std::string(fileText.substr(0, line.begin)) + entry + std::string(fileText.substr(line.end));
    }
    // After the section's last line that holds anything, so blank separators stay put.
    size_t last = span->header;
    for (size_t i = span->firstLine; i < span->endLine; ++i)
        if (!trimSpace(lineText(fileText, lines[i])).empty())
            last = i;
    const Line& after = lines[last];
    std::string out(fileText.substr(0, after.next));
    if (after.next == after.end) // last line of a file without a final line end
        out += eol;
    out += entry + std::string(eol);
    out += fileText.substr(after.next);
    return out;
}

std::string readString(
    const std::string& path, std::string_view section, std::string_view key, std::string_view defaultValue)
{
    auto text = platform::fs::readWholeFile(path);
    if (!text)
        return std::string(defaultValue);
    return readStringFromText(*text, section, key, defaultValue);
}

long readInt(const std::string& path, std::string_view section, std::string_view key, long defaultValue)
{
    bool found = false;
    auto text = platform::fs::readWholeFile(path);
    if (!text)
        return defaultValue;
    std::string value = readStringFromText(*text, section, key, "", &found);
    if (!found)
        return defaultValue;
    errno = 0;
    long result = std::strtol(value.c_str(), nullptr, 10);
    return errno == ERANGE ? 0 : result;
}

std::vector<std::pair<std::string, std::string>> readSection(const std::string& path, std::string_view section)
{
    std::vector<std::pair<std::string, std::string>> out;
    auto file = readFileSection(path, section);
    if (!file)
        return out;
    for (size_t i = file->span.firstLine; i < file->span.endLine; ++i)
        if (auto e = entryOf(lineText(file->text, file->lines[i])))
            out.emplace_back(std::string(e->key), std::string(e->value));
    return out;
}

std::vector<std::string> sectionNames(const std::string& path)
{
    std::vector<std::string> out;
    auto text = platform::fs::readWholeFile(path);
    if (!text)
        return out;
    for (const Line& line : splitLines(*text))
        if (auto name = sectionOf(lineText(*text, line)))
            out.emplace_back(*name);
    return out;
}

bool writeString(const std::string& path, std::string_view section, std::string_view key, std::string_view value,
    Quoting quoting, std::string* error)
{
    if (auto refused = refusal(section, key, value)) {
        if (error)
            *error = std::move(*refused);
        return false;
    }
    std::string text = platform::fs::readWholeFile(path).value_or(std::string());
    if (fs::replaceFileContents(path, *writeStringToText(text, section, key, value, quoting), fs::Flush::File))
        return true;
    if (error)
        *error = "cannot write " + path + ": " + fs::disk::reasonFor(errno, path);
    return false;
}

bool removeKey(const std::string& path, std::string_view section, std::string_view key)
{
    auto file = readFileSection(path, section);
    if (!file)
        return true;
    auto keyLine = findKeyLine(file->text, file->lines, file->span, key);
    if (!keyLine)
        return true;
    return fs::replaceFileContents(path, removeLines(file->text, file->lines, *keyLine, *keyLine + 1), fs::Flush::File);
}

bool removeSection(const std::string& path, std::string_view section)
{
    auto file = readFileSection(path, section);
    if (!file)
        return true;
    return fs::replaceFileContents(
        path, removeLines(file->text, file->lines, file->span.header, file->span.endLine), fs::Flush::File);
}

namespace utf8 {

std::string readString(
    const std::string& path, std::string_view section, std::string_view key, std::string_view defaultValue)
{
    using namespace platform::text;
    bool found = false;
    auto text = platform::fs::readWholeFile(path);
    if (!text)
        return std::string(defaultValue);
    std::string value = readStringFromText(*text, utf8ToGbk(section), utf8ToGbk(key), "", &found);
    return found ? gbkToUtf8(value) : std::string(defaultValue);
}

bool writeString(
    const std::string& path, std::string_view section, std::string_view key, std::string_view value, std::string* error)
{
    using namespace platform::text;
    return platform::ini::writeString(
        path, utf8ToGbk(section), utf8ToGbk(key), utf8ToGbk(value), Quoting::WhereNeeded, error);
}

} // namespace utf8
} // namespace platform::ini
