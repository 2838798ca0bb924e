#include "window-platform/data/HostVariable.h"

#include <limits>

namespace wp {
namespace {

template <typename Int> Int clippedInteger(const Value& value)
{
    const std::int64_t whole = value.toInteger();
    // A number that does not fit the variable reads as 0, as the 4GL gives for an overflow.
    if (whole < std::numeric_limits<Int>::min() || whole > std::numeric_limits<Int>::max())
        return 0;
    return static_cast<Int>(whole);
}

} // namespace

void assignHostVariable(const HostVariable& target, const Value& value)
{
    std::visit(
        [&value](auto* variable) {
            using T = std::remove_pointer_t<decltype(variable)>;
            if constexpr (std::is_same_v<T, std::string>)
                *variable = value.toText();
            else if constexpr (std::is_same_v<T, double>)
                *variable = value.toReal();
            else if constexpr (std::is_same_v<T, Value>)
                *variable = value;
            else
                *variable = clippedInteger<T>(value);
        },
        target);
}

} // namespace wp
