#pragma once

// The arithmetic of the window layout adapter, apart from any window: the growth rates
// from the screen size, the scaling of one position or size, and the centring. Rates and
// products are exact decimals; a rate is rounded to 6 places, a scaled value to a whole
// number, halves away from zero.

#include "window-platform/core/Decimal.h"

namespace quillet {

// The screen the windows are designed for, in layout units.
inline constexpr long kDesignScreenWidth = 3657;
inline constexpr long kDesignScreenHeight = 2400;

enum class ResizeMode { Scale, KeepSize };

struct GrowthRates {
    wp::Decimal x;
    wp::Decimal y;
};

// (screen - design) / design per axis in scaling mode; 0 and 0 in keep-size mode.
GrowthRates growthRates(long screenWidth, long screenHeight, ResizeMode mode);

// value x (1 + rate), rounded; kept within the 16-bit range geometry is held in.
int scaledValue(int value, const wp::Decimal& rate);

// (screen - extent) / 2, truncated toward zero.
int centredPosition(long screenExtent, int extent);

} // namespace quillet
