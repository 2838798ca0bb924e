#pragma once

// The one place where the programs' layout units meet screen pixels. Window and control
// geometry is designed and held in layout units; a horizontal unit is 7/32 of a pixel
// and a vertical unit a quarter of one, so an 800 x 600 screen is 3657 x 2400 units.
// Conversions round to the nearest whole value, halves away from zero.

#include <cstdint>

namespace wp {

namespace detail {
constexpr std::int64_t roundedQuotient(std::int64_t numerator, std::int64_t denominator)
{
    const std::int64_t half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}
} // namespace detail

constexpr int unitsToPixelsX(std::int64_t units) { return static_cast<int>(detail::roundedQuotient(units * 7, 32)); }
constexpr int unitsToPixelsY(std::int64_t units) { return static_cast<int>(detail::roundedQuotient(units, 4)); }
constexpr int pixelsToUnitsX(std::int64_t pixels) { return static_cast<int>(detail::roundedQuotient(pixels * 32, 7)); }
constexpr int pixelsToUnitsY(std::int64_t pixels) { return static_cast<int>(pixels * 4); }

// Axis selectors of the platform's PixelsToUnits / UnitsToPixels.
enum class Axis { Horizontal, Vertical };

constexpr int pixelsToUnits(std::int64_t pixels, Axis axis)
{
    return axis == Axis::Horizontal ? pixelsToUnitsX(pixels) : pixelsToUnitsY(pixels);
}
constexpr int unitsToPixels(std::int64_t units, Axis axis)
{
    return axis == Axis::Horizontal ? unitsToPixelsX(units) : unitsToPixelsY(units);
}

// A rectangle in layout units, x and y from the parent's top left corner.
struct UnitRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const UnitRect&, const UnitRect&) = default;
};

} // namespace wp
