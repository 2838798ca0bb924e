#pragma once

// Windows colour numbers (red + 256 x green + 65536 x blue) and the 4GL's codes for
// system colours, as Qt colours.

#include <QColor>

namespace wp {

namespace colour {
constexpr long WindowText = 33554432;
constexpr long ButtonFace = 79741120;
constexpr long WindowBackground = 1073741824;
constexpr long Transparent = 536870912;
} // namespace colour

QColor qColorOf(long windowsColour);

} // namespace wp
