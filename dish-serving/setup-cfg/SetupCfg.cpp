#include "dish-serving/setup-cfg/SetupCfg.h"

#include "platform/fs/AtomicFile.h"
#include "platform/fs/WholeFile.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"

#include <filesystem>
#include <optional>

namespace quillet::setupcfg {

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
        // A value GBK cannot carry is not stored; the INI layer quotes a value where a read
        // would change it and refuses a line break.
        auto stored = platform::text::tryUtf8ToGbk(entry.value);
        auto written = stored
            ? platform::ini::writeStringToText(image, utf8ToGbk(entry.section), utf8ToGbk(entry.key), *stored)
            : std::nullopt;
        if (!written) {
            all = false;
            continue;
        }
        image = std::move(*written);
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
