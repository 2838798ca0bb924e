#include "terminal-manager/app/PrinterChoices.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/app/Tmystream.h"

#include <filesystem>
#include <utility>

namespace tavrin {
namespace {

// 打印机 in GBK.
constexpr std::string_view kPrinterWord = "\xB4\xF2\xD3\xA1\xBB\xFA";

// Upper-cases Latin letters, leaving both bytes of a double-byte character alone:
// a GBK trail byte can fall in the ASCII letter range.
std::string foldLetters(std::string_view gbk)
{
    std::string folded(gbk);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const auto byte = static_cast<unsigned char>(folded[i]);
        if (platform::text::isLeadByte(byte) && i + 1 < folded.size())
            ++i;
        else if (byte >= 'a' && byte <= 'z')
            folded[i] = static_cast<char>(byte - 'a' + 'A');
    }
    return folded;
}

} // namespace

std::string PrinterKey(const PrinterCategory& category, std::string_view kind)
{
    std::string key = category.number + category.name;
    key.append(kind).append(kPrinterWord);
    return key;
}

int PrinterIndex(const std::vector<std::string>& printers, std::string_view stored)
{
    if (stored.empty())
        return 0;
    const std::string wanted = foldLetters(stored);
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (foldLetters(printers[i]) == wanted)
            return static_cast<int>(i);
    return 0;
}

std::vector<int> LoadPrinterChoices(const std::string& settingsPath, const std::vector<PrinterCategory>& categories,
    std::string_view kind, const std::vector<std::string>& printers)
{
    std::vector<int> choices(categories.size(), 0);
    std::error_code error;
    if (!std::filesystem::exists(settingsPath, error))
        return choices;
    Tmystream file(settingsPath, Tmystream::Mode::ReadOnly);
    for (std::size_t i = 0; i < categories.size(); ++i)
        choices[i] = PrinterIndex(printers, file.ReadSetting(PrinterKey(categories[i], kind)));
    return choices;
}

void SavePrinterChoices(const std::string& settingsPath, const std::vector<PrinterCategory>& categories,
    std::string_view kind, const std::vector<std::string>& printers, const std::vector<int>& choices)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const int choice = i < choices.size() ? choices[i] : 0;
        const bool known = choice >= 0 && static_cast<std::size_t>(choice) < printers.size();
        entries.emplace_back(PrinterKey(categories[i], kind), known ? printers[static_cast<std::size_t>(choice)] : "");
    }
    Tmystream file(settingsPath, Tmystream::Mode::ReadWrite);
    file.WriteSettings(entries);
}

} // namespace tavrin
