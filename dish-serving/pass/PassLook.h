#pragma once

// The look the pass screens' designs give their windows and controls: background and text
// colours as Windows colour numbers, and fonts by family, points and weight.

#include <string_view>

class QWidget;

namespace wp {
class Window;
}

namespace quillet {

enum class Weight { Normal, Bold };

void setBackgroundColour(QWidget& widget, long windowsColour);
void setTextColour(QWidget& widget, long windowsColour);
void setDesignFont(QWidget& widget, std::string_view family, int points, Weight weight = Weight::Normal);

// The self-centring of the small dialogs: the window keeps its size and stands in the
// middle of the screen, each coordinate cut toward zero. Unchanged when the screen
// cannot be read.
void centreOnScreen(wp::Window& window);

} // namespace quillet
