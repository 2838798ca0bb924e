#include "window-platform/core/Decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace wp {
namespace {

bool powerOfTen(int exponent, std::int64_t& result)
{
    result = 1;
    for (int i = 0; i < exponent; ++i) {
        if (__builtin_mul_overflow(result, 10, &result))
            return false;
    }
    return true;
}

// a / b rounded half away from zero, b != 0.
std::int64_t roundedDivision(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    std::int64_t r = a % b;
    // |2r| >= |b| means the remainder is at least half way; compare without overflow.
    const std::uint64_t absR = r < 0 ? 0 - static_cast<std::uint64_t>(r) : static_cast<std::uint64_t>(r);
    const std::uint64_t absB = b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
    if (absR >= absB - absR)
        q += ((a < 0) != (b < 0)) ? -1 : 1;
    return q;
}

} // namespace

Decimal Decimal::fromInteger(std::int64_t value) { return Decimal(value, 0, true); }

Decimal Decimal::fromReal(double value, int places)
{
    if (places < 0 || places > kMaxScale || !std::isfinite(value))
        return invalid();
    // The shortest text that reads back as the same double holds the digits the database
    // stored; rounding that text, not the binary value, keeps 0.125 at 0.13.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    for (int precision = 1; precision <= 17; ++precision) {
        char shorter[64];
        std::snprintf(shorter, sizeof shorter, "%.*g", precision, value);
        if (std::strtod(shorter, nullptr) == value) {
            std::snprintf(buffer, sizeof buffer, "%s", shorter);
            break;
        }
    }
    return fromText(buffer, places);
}

Decimal Decimal::fromText(std::string_view text, int places)
{
    if (places < 0 || places > kMaxScale)
        return invalid();
    std::size_t at = 0;
    std::size_t end = text.size();
    while (at < end && text[at] == ' ')
        ++at;
    while (end > at && text[end - 1] == ' ')
        --end;
    bool negative = false;
    if (at < end && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    std::string whole;
    std::string fraction;
    bool point = false;
    for (; at < end && text[at] != 'e' && text[at] != 'E'; ++at) {
        const char c = text[at];
        if (c == '.' && !point)
            point = true;
        else if (c >= '0' && c <= '9')
            (point ? fraction : whole) += c;
        else
            return invalid();
    }
    if (whole.empty() && fraction.empty())
        return invalid();
    long exponent = 0;
    if (at < end) {
        ++at;
        bool negativeExponent = false;
        if (at < end && (text[at] == '-' || text[at] == '+'))
            negativeExponent = text[at++] == '-';
        if (at >= end)
            return invalid();
        for (; at < end; ++at) {
            if (text[at] < '0' || text[at] > '9' || exponent > 1000)
                return invalid();
            exponent = exponent * 10 + (text[at] - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    // Move the point by the exponent.
    for (; exponent > 0; --exponent) {
        whole += fraction.empty() ? '0' : fraction[0];
        if (!fraction.empty())
            fraction.erase(0, 1);
    }
    for (; exponent < 0; ++exponent) {
        fraction.insert(0, 1, whole.empty() ? '0' : whole.back());
        if (!whole.empty())
            whole.pop_back();
    }
    fraction.resize(static_cast<std::size_t>(places) + 1, '0');
    std::int64_t mantissa = 0;
    for (char c : whole + fraction.substr(0, static_cast<std::size_t>(places))) {
        if (__builtin_mul_overflow(mantissa, 10, &mantissa) || __builtin_add_overflow(mantissa, c - '0', &mantissa))
            return invalid();
    }
    // Halves away from zero: the first dropped digit decides.
    if (fraction[static_cast<std::size_t>(places)] >= '5' && __builtin_add_overflow(mantissa, 1, &mantissa))
        return invalid();
    return Decimal(negative ? -mantissa : mantissa, places, true);
}

Decimal Decimal::quotient(std::int64_t numerator, std::int64_t denominator, int places)
{
    if (denominator == 0 || places < 0 || places > kMaxScale)
        return invalid();
    std::int64_t factor = 1;
    std::int64_t scaled = 0;
    if (!powerOfTen(places, factor) || __builtin_mul_overflow(numerator, factor, &scaled))
        return invalid();
    return Decimal(roundedDivision(scaled, denominator), places, true);
}

bool Decimal::aligned(const Decimal& a, const Decimal& b, std::int64_t& ma, std::int64_t& mb, int& scale)
{
    scale = std::max(a.m_scale, b.m_scale);
    std::int64_t fa = 1;
    std::int64_t fb = 1;
    return powerOfTen(scale - a.m_scale, fa) && powerOfTen(scale - b.m_scale, fb)
        && !__builtin_mul_overflow(a.m_mantissa, fa, &ma) && !__builtin_mul_overflow(b.m_mantissa, fb, &mb);
}

Decimal Decimal::operator+(const Decimal& other) const
{
    std::int64_t a = 0, b = 0, sum = 0;
    int scale = 0;
    if (!m_valid || !other.m_valid || !aligned(*this, other, a, b, scale) || __builtin_add_overflow(a, b, &sum))
        return invalid();
    return Decimal(sum, scale, true);
}

Decimal Decimal::operator-(const Decimal& other) const
{
    std::int64_t a = 0, b = 0, difference = 0;
    int scale = 0;
    if (!m_valid || !other.m_valid || !aligned(*this, other, a, b, scale) || __builtin_sub_overflow(a, b, &difference))
        return invalid();
    return Decimal(difference, scale, true);
}

Decimal Decimal::operator*(const Decimal& other) const
{
    std::int64_t product = 0;
    const int scale = m_scale + other.m_scale;
    if (!m_valid || !other.m_valid || scale > kMaxScale
        || __builtin_mul_overflow(m_mantissa, other.m_mantissa, &product))
        return invalid();
    return Decimal(product, scale, true);
}

Decimal Decimal::rounded(int places) const
{
    if (!m_valid || places < 0)
        return invalid();
    if (places >= m_scale)
        return *this;
    std::int64_t factor = 1;
    powerOfTen(m_scale - places, factor);
    return Decimal(roundedDivision(m_mantissa, factor), places, true);
}

std::int64_t Decimal::toInteger() const
{
    if (!m_valid)
        return 0;
    return rounded(0).m_mantissa;
}

double Decimal::toReal() const
{
    if (!m_valid)
        return 0.0;
    return std::strtod(toString().c_str(), nullptr);
}

std::string Decimal::toString() const
{
    if (!m_valid)
        return "0";
    const bool negative = m_mantissa < 0;
    std::uint64_t magnitude
        = negative ? 0 - static_cast<std::uint64_t>(m_mantissa) : static_cast<std::uint64_t>(m_mantissa);
    std::string digits = std::to_string(magnitude);
    if (m_scale > 0) {
        if (digits.size() <= static_cast<std::size_t>(m_scale))
            digits.insert(0, static_cast<std::size_t>(m_scale) - digits.size() + 1, '0');
        digits.insert(digits.size() - static_cast<std::size_t>(m_scale), 1, '.');
    }
    return negative ? "-" + digits : digits;
}

bool operator==(const Decimal& a, const Decimal& b)
{
    if (!a.m_valid || !b.m_valid)
        return a.m_valid == b.m_valid;
    std::int64_t ma = 0, mb = 0;
    int scale = 0;
    return Decimal::aligned(a, b, ma, mb, scale) && ma == mb;
}

} // namespace wp
