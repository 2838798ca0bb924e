#include "dish-serving/setup-cfg/SetupCfg.h"

#include "platform/fs/AtomicFile.h"
#include "platform/fs/WholeFile.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"

#include <filesystem>
#include <optional>

namespace quillet::setupcfg {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A read trims blanks around a value and drops one pair of matching quotes, so a value
// that would lose something that way is stored inside quotes and reads back unchanged.
bool needsQuotes(std::string_view value)
{
    if (value.empty())
        return false;
    if (isBlank(value.front()) || isBlank(value.back()))
        return true;
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

// The value as the file stores it (GBK, quoted where needed); nothing when it cannot be
// stored without changing the file's structure or the value itself.
std::optional<std::string> storedForm(std::string_view value)
{
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return std::nullopt;
    auto gbk = platform::text::tryUtf8ToGbk(value);
    if (!gbk)
        return std::nullopt;
    return needsQuotes(value) ? "\"" + *gbk + "\"" : *gbk;
}

} // namespace

bool exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

std::string read(const std::string& path, std::string_view section, std::string_view key, std::string_view defaultValue)
{
    return platform::ini::utf8::readString(path, section, key, defaultValue);
}

std::string writeInOrderToText(std::string_view fileText, std::span<const Entry> entries, bool* allStored)
{
    using platform::text::utf8ToGbk;
    bool all = true;
    std::string image(fileText);
    for (const Entry& entry : entries) {
        auto stored = storedForm(entry.value);
        if (!stored) {
            all = false;
            continue;
        }
        image = platform::ini::writeStringToText(image, utf8ToGbk(entry.section), utf8ToGbk(entry.key), *stored);
    }
    if (allStored)
        *allStored = all;
    return image;
}

bool writeInOrder(const std::string& path, std::span<const Entry> entries, Unstorable unstorable)
{
    if (!exists(path))
        return false;
    auto text = platform::fs::readWholeFile(path);
    if (!text)
        return false;
    bool allStored = true;
    std::string image = writeInOrderToText(*text, entries, &allStored);
    if (!allStored && unstorable == Unstorable::WholeOrNothing)
        return false;
    return platform::fs::replaceFileContents(path, image, platform::fs::Flush::File) && allStored;
}

} // namespace quillet::setupcfg
