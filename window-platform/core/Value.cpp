#include "window-platform/core/Value.h"

#include "window-platform/core/TextFunctions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace wp {

std::string Value::toText() const
{
    if (const auto* text = std::get_if<std::string>(&m_data))
        return *text;
    if (const auto* whole = std::get_if<std::int64_t>(&m_data))
        return std::to_string(*whole);
    if (const auto* real = std::get_if<double>(&m_data)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.15g", *real);
        return buffer;
    }
    if (const auto* exact = std::get_if<Decimal>(&m_data))
        return exact->toString();
    return {};
}

double Value::toReal() const
{
    if (const auto* whole = std::get_if<std::int64_t>(&m_data))
        return static_cast<double>(*whole);
    if (const auto* real = std::get_if<double>(&m_data))
        return *real;
    if (const auto* exact = std::get_if<Decimal>(&m_data))
        return exact->toReal();
    if (const auto* text = std::get_if<std::string>(&m_data))
        return isNumber(*text) ? std::strtod(trim(*text).c_str(), nullptr) : 0.0;
    return 0.0;
}

std::int64_t Value::toInteger() const
{
    if (const auto* whole = std::get_if<std::int64_t>(&m_data))
        return *whole;
    if (const auto* exact = std::get_if<Decimal>(&m_data))
        return exact->toInteger();
    const double real = toReal();
    if (!std::isfinite(real) || std::fabs(real) >= 9.2e18)
        return 0;
    return static_cast<std::int64_t>(std::llround(real));
}

} // namespace wp
