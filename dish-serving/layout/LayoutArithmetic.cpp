#include "dish-serving/layout/LayoutArithmetic.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quillet {

namespace {
constexpr int kRatePlaces = 6;
}

GrowthRates growthRates(long screenWidth, long screenHeight, ResizeMode mode)
{
    // The differences are taken in both modes, as the routine always did; keep-size uses none.
    const long widthDifference = screenWidth - kDesignScreenWidth;
    const long heightDifference = screenHeight - kDesignScreenHeight;
    if (mode == ResizeMode::KeepSize)
        return {wp::Decimal::fromInteger(0), wp::Decimal::fromInteger(0)};
    return {wp::Decimal::quotient(widthDifference, kDesignScreenWidth, kRatePlaces),
        wp::Decimal::quotient(heightDifference, kDesignScreenHeight, kRatePlaces)};
}

int scaledValue(int value, const wp::Decimal& rate)
{
    const wp::Decimal product = wp::Decimal::fromInteger(value) * (wp::Decimal::fromInteger(1) + rate);
    const std::int64_t whole = product.toInteger();
    return static_cast<int>(std::clamp<std::int64_t>(
        whole, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

int centredPosition(long screenExtent, int extent)
{
    return static_cast<int>(static_cast<double>(screenExtent - extent) / 2.0);
}

} // namespace quillet
