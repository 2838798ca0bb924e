#include "terminal-manager/app/TerminalSettings.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/app/SettingsText.h"
#include "terminal-manager/app/Tmystream.h"
#include "terminal-manager/link/ProgramLocation.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tavrin {
namespace {

std::string_view utf8KeyName(SettingKey key)
{
    switch (key) {
    case SettingKey::PrintOrderTicket:
        return "点菜清单";
    case SettingKey::PerformCheckout:
        return "结帐操作";
    case SettingKey::PrintBill:
        return "结帐单";
    case SettingKey::PrintConsumptionList:
        return "消费清单";
    case SettingKey::PrintReturnTicket:
        return "退菜单";
    case SettingKey::PrintTableChangeTicket:
        return "换台单";
    case SettingKey::PrintTableMergeTicket:
        return "并台单";
    case SettingKey::CaptainTerminal:
        return "领班机号";
    case SettingKey::HelpTerminal:
        return "求助机号";
    case SettingKey::PortName:
        return "通讯端口";
    case SettingKey::IdleTimeout:
        return "点菜机无应答超时时间";
    case SettingKey::AnswerWaitTime:
        return "点菜机无应答间隔时间";
    }
    return {};
}

struct FlagField {
    SettingKey key;
    bool TerminalSettings::*field;
};

constexpr FlagField kFlags[] = {
    {SettingKey::PrintOrderTicket, &TerminalSettings::printOrderTicket},
    {SettingKey::PerformCheckout, &TerminalSettings::performCheckout},
    {SettingKey::PrintBill, &TerminalSettings::printBill},
    {SettingKey::PrintConsumptionList, &TerminalSettings::printConsumptionList},
    {SettingKey::PrintReturnTicket, &TerminalSettings::printReturnTicket},
    {SettingKey::PrintTableChangeTicket, &TerminalSettings::printTableChangeTicket},
    {SettingKey::PrintTableMergeTicket, &TerminalSettings::printTableMergeTicket},
};

// A decimal number of minutes ("100", "1.5", "-2"); no exponents, no names.
std::optional<double> parseDecimal(std::string_view text)
{
    text = platform::text::trimBlanks(text);
    if (text.empty() || text.find_first_not_of("+-.0123456789") != std::string_view::npos)
        return std::nullopt;
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

void loadWaitTime(std::string_view text, TerminalSettings& values)
{
    // The setting is 16 bits wide: a value that does not fit is not cut to fit.
    auto number = parseWholeNumber(text);
    if (!number || *number < 0 || *number > std::numeric_limits<std::uint16_t>::max())
        return;
    values.waitTimeSetting = static_cast<std::uint16_t>(*number);
    values.waitTime = static_cast<double>(*number);
    values.waitTimeStored = true;
}

} // namespace

std::string settingKeyName(SettingKey key) { return platform::text::utf8ToGbk(utf8KeyName(key)); }

std::string settingsFilePath() { return programFolder() + programBaseName() + ".dat"; }

std::optional<long long> parseWholeNumber(std::string_view text)
{
    text = platform::text::trimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

void LoadSettings(const std::string& path, TerminalSettings& values)
{
    values.captainTerminal = kDefaultTerminalNumber;
    values.helpTerminal = kDefaultTerminalNumber;
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return;
    Tmystream file(path, Tmystream::Mode::ReadOnly);
    for (const auto& flag : kFlags)
        values.*flag.field = settingIsTrue(file.ReadSetting(settingKeyName(flag.key)));
    if (auto captain = file.ReadSetting(settingKeyName(SettingKey::CaptainTerminal)); !captain.empty())
        values.captainTerminal = captain;
    if (auto help = file.ReadSetting(settingKeyName(SettingKey::HelpTerminal)); !help.empty())
        values.helpTerminal = help;
    auto port = file.ReadSetting(settingKeyName(SettingKey::PortName));
    values.modePort = port.empty() ? std::string("Com1") : port;
    if (auto minutes = parseDecimal(file.ReadSetting(settingKeyName(SettingKey::IdleTimeout))))
        values.idleTimeoutMs = *minutes * 60000.0;
    loadWaitTime(file.ReadSetting(settingKeyName(SettingKey::AnswerWaitTime)), values);
    values.loaded = true;
}

void SaveSettings(const std::string& path, const TerminalSettings& values, std::string_view idleMinutesText)
{
    // One replacement of the file for all ten keys: a kill in the middle leaves the
    // old file or the new one, never some keys of each.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& flag : kFlags)
        entries.emplace_back(settingKeyName(flag.key), settingFromBool(values.*flag.field));
    entries.emplace_back(settingKeyName(SettingKey::CaptainTerminal), values.captainTerminal);
    entries.emplace_back(settingKeyName(SettingKey::HelpTerminal), values.helpTerminal);
    entries.emplace_back(settingKeyName(SettingKey::IdleTimeout), std::string(idleMinutesText));
    Tmystream file(path, Tmystream::Mode::ReadWrite);
    file.WriteSettings(entries);
}

} // namespace tavrin
