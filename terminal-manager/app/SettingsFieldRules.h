#pragma once

// The rules of the option fields the operator types into: the wait time of the
// link test page and the captain's and help terminal numbers. Plain decisions,
// so the form only shows the notice, moves the focus and writes the text back.
// Texts are GBK.

#include "terminal-manager/app/TerminalSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

class TerminalTable;

// A message the form shows; an empty caption means the application's title.
struct FieldNotice {
    std::string caption;
    std::string text;

    bool operator==(const FieldNotice&) const = default;
};

enum class WaitTimeOutcome {
    EmptyField, // nothing typed: the focus goes back into the field
    Unchanged, // the value in force was typed again: nothing is written
    TooShort, // 30 ms or less: refused with a notice, the text selected
    TooLong, // does not fit 16 bits: refused with a notice, the text selected
    Applied, // the new wait time is in force and goes into the file
};

struct WaitTimeDecision {
    WaitTimeOutcome outcome = WaitTimeOutcome::EmptyField;
    std::uint16_t value = 0; // the wait time when Applied
    std::optional<FieldNotice> notice; // for the refusals
};

inline constexpr std::uint16_t kShortestWaitTimeRefused = 30;

WaitTimeDecision decideWaitTime(std::string_view fieldText, std::uint16_t waitTimeSetting);

// The whole of leaving the wait-time field: decides, and when Applied puts the value
// in force in `values` and in the table's WaitTime and WaitTimeSetting first and then writes the field's text into
// the settings file at `settingsPath` (created when missing). A failing file throws an AppError with the new wait time
// already in force.
WaitTimeDecision Edt_timeExit(
    std::string_view fieldText, TerminalSettings& values, TerminalTable& table, const std::string& settingsPath);

inline constexpr long long kHighestTerminalNumber = 240;

struct TerminalNumberCheck {
    bool accepted = true;
    std::optional<FieldNotice> notice;
    std::optional<std::string> replacement; // the text the field gets back
};

// An empty field is refused and gets "201" back; a number above 240 is refused and
// keeps its text. The field takes the focus back whenever it is refused.
TerminalNumberCheck checkTerminalNumberField(std::string_view fieldText);

} // namespace tavrin
