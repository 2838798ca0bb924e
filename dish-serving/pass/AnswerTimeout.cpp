#include "dish-serving/pass/AnswerTimeout.h"

#include "window-platform/core/TextFunctions.h"

namespace quillet {

namespace {
constexpr int kDefaultTimeoutSeconds = 10;
}

std::optional<int> answerTimeoutSeconds(const std::optional<std::string>& parameterValue)
{
    const std::string text = parameterValue ? wp::trim(*parameterValue) : std::string();
    if (text.empty())
        return kDefaultTimeoutSeconds;
    // integerOf gives 0 for what is no whole number and for what overflows 16 bits.
    const int seconds = wp::integerOf(text);
    if (seconds < 1)
        return std::nullopt;
    return seconds;
}

} // namespace quillet
