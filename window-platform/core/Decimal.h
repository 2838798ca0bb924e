#pragma once

// Exact decimal numbers for the arithmetic the programs do in decimal rather than in
// floating point (growth rates, scaled geometry). A value is a 64-bit count of units
// of 10^-scale. Results that do not fit become the invalid value, which converts to 0,
// as the 4GL gives 0 for a number that overflows.

#include <cstdint>
#include <string>
#include <string_view>

namespace wp {

class Decimal {
public:
    static constexpr int kMaxScale = 18;

    Decimal() = default;
    static Decimal fromInteger(std::int64_t value);
    // numerator / denominator rounded to `places` decimals, halves away from zero.
    // Division by zero gives the invalid value.
    static Decimal quotient(std::int64_t numerator, std::int64_t denominator, int places);
    // A binary float rounded to `places` decimals, halves away from zero: 12.1 read back
    // from the database is 12.10 at two places. Not finite or too large: the invalid value.
    static Decimal fromReal(double value, int places);
    // A text such as " -12.5 " rounded to `places`; the invalid value when it is no number.
    static Decimal fromText(std::string_view text, int places);

    bool isValid() const { return m_valid; }
    int scale() const { return m_scale; }
    std::int64_t mantissa() const { return m_mantissa; }

    Decimal operator+(const Decimal& other) const;
    Decimal operator-(const Decimal& other) const;
    Decimal operator*(const Decimal& other) const;

    // Rounded to `places` decimals, halves away from zero.
    Decimal rounded(int places) const;
    // The nearest whole number, halves away from zero; 0 for the invalid value.
    std::int64_t toInteger() const;
    double toReal() const;
    // Written with exactly scale() decimals ("12.10"); "0" for the invalid value.
    std::string toString() const;

    friend bool operator==(const Decimal& a, const Decimal& b);

private:
    Decimal(std::int64_t mantissa, int scale, bool valid)
        : m_mantissa(mantissa)
        , m_scale(scale)
        , m_valid(valid)
    {
    }
    static Decimal invalid() { return Decimal(0, 0, false); }
    // Both operands brought to the larger scale; false when that overflows.
    static bool aligned(const Decimal& a, const Decimal& b, std::int64_t& ma, std::int64_t& mb, int& scale);

    std::int64_t m_mantissa = 0;
    int m_scale = 0;
    bool m_valid = true;
};

} // namespace wp
