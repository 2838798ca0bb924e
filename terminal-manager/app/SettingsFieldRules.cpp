#include "terminal-manager/app/SettingsFieldRules.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/app/Tmystream.h"
#include "terminal-manager/link/TerminalTable.h"

#include <limits>

namespace tavrin {
namespace {

FieldNotice notice(std::string_view caption, std::string_view text)
{
    return FieldNotice{platform::text::utf8ToGbk(caption), platform::text::utf8ToGbk(text)};
}

WaitTimeDecision refused(WaitTimeOutcome outcome, std::string_view text)
{
    return WaitTimeDecision{outcome, 0, notice("提示!", text)};
}

} // namespace

WaitTimeDecision decideWaitTime(std::string_view fieldText, std::uint16_t waitTimeSetting)
{
    if (platform::text::trimBlanks(fieldText).empty())
        return WaitTimeDecision{WaitTimeOutcome::EmptyField, 0, std::nullopt};
    // The field takes digits only, so a text that does not read is a number too
    // long for any integer.
    auto value = parseWholeNumber(fieldText);
    if (value && *value == waitTimeSetting)
        return WaitTimeDecision{WaitTimeOutcome::Unchanged, waitTimeSetting, std::nullopt};
    if (value && *value <= kShortestWaitTimeRefused)
        return refused(WaitTimeOutcome::TooShort, "等待时间必须大于30毫秒");
    if (!value || *value > std::numeric_limits<std::uint16_t>::max())
        return refused(WaitTimeOutcome::TooLong, "等待时间不能大于65535毫秒");
    return WaitTimeDecision{WaitTimeOutcome::Applied, static_cast<std::uint16_t>(*value), std::nullopt};
}

WaitTimeDecision Edt_timeExit(
    std::string_view fieldText, TerminalSettings& values, TerminalTable& table, const std::string& settingsPath)
{
    WaitTimeDecision decision = decideWaitTime(fieldText, values.waitTimeSetting);
    if (decision.outcome != WaitTimeOutcome::Applied)
        return decision;
    // In force before the file is touched: a write that fails leaves the new wait
    // time running, and typing it again is then rightly "unchanged".
    values.waitTimeSetting = decision.value;
    values.waitTime = decision.value;
    table.SetWaitTimeSetting(decision.value);
    table.SetWaitTime(static_cast<double>(decision.value));
    Tmystream file(settingsPath, Tmystream::Mode::ReadWrite);
    file.WriteSetting(settingKeyName(SettingKey::AnswerWaitTime), fieldText);
    return decision;
}

TerminalNumberCheck checkTerminalNumberField(std::string_view fieldText)
{
    if (platform::text::trimBlanks(fieldText).empty())
        return TerminalNumberCheck{false, notice("", "机号不能为空!"), std::string(kDefaultTerminalNumber)};
    auto value = parseWholeNumber(fieldText);
    if (!value || *value > kHighestTerminalNumber)
        return TerminalNumberCheck{false, notice("", "机号不能大于240!"), std::nullopt};
    return TerminalNumberCheck{};
}

} // namespace tavrin
