#include "terminal-manager/app/SettingsText.h"

namespace tavrin {
namespace {

std::string searchText(std::string_view key) { return "[" + std::string(key) + "]"; }

std::string oneLine(std::string_view text)
{
    std::string line(text);
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

std::vector<std::string>::iterator findEntry(std::vector<std::string>& lines, std::string_view key)
{
    std::string wanted = searchText(key);
    for (auto it = lines.begin(); it != lines.end(); ++it)
        if (it->find(wanted) != std::string::npos)
            return it;
    return lines.end();
}

} // namespace

std::string negateBytes(std::string_view bytes)
{
    std::string out(bytes.size(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char>(static_cast<unsigned char>(256 - static_cast<unsigned char>(bytes[i])));
    return out;
}

std::vector<std::string> splitSettingLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find_first_of("\r\n", pos);
        if (eol == std::string_view::npos) {
            lines.emplace_back(text.substr(pos));
            break;
        }
        lines.emplace_back(text.substr(pos, eol - pos));
        pos = eol + 1;
        if (text[eol] == '\r' && pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return lines;
}

std::string joinSettingLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

std::string readSettingFromLines(const std::vector<std::string>& lines, std::string_view key)
{
    std::string wanted = searchText(key);
    for (const auto& line : lines) {
        if (line.find(wanted) == std::string::npos)
            continue;
        size_t eq = line.find("==");
        return eq == std::string::npos ? line.substr(1) : line.substr(eq + 2);
    }
    return {};
}

void writeSettingToLines(std::vector<std::string>& lines, std::string_view key, std::string_view value)
{
    std::string safeKey = oneLine(key);
    std::string safeValue = oneLine(value);
    auto entry = findEntry(lines, safeKey);
    if (entry == lines.end()) {
        lines.push_back(searchText(safeKey) + " ==" + safeValue);
        return;
    }
    size_t eq = entry->find("==");
    *entry = (eq == std::string::npos ? entry->substr(0, 1) : entry->substr(0, eq + 2)) + safeValue;
}

bool settingIsTrue(std::string_view value) { return value == "-1"; }

std::string settingFromBool(bool value) { return value ? "-1" : "0"; }

} // namespace tavrin
