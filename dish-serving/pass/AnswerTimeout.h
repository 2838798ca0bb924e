#pragma once

// The time-out of the two-choice dialog, from the parameter `XT_SPSJ` of `xt_jbcs`.

#include <optional>
#include <string>

namespace quillet {

// The seconds after which the dialog answers by itself. A missing row, null or blank text
// stands for 10 seconds; "0", a text that is no whole number and a number outside 1 to
// 32767 (the range the dialog's integer holds) mean no time-out.
std::optional<int> answerTimeoutSeconds(const std::optional<std::string>& parameterValue);

} // namespace quillet
