#pragma once

// The window layout adapter, run as the first action of a window's open event: it scales
// the window and its controls from the design screen to the screen in use (or keeps the
// designed sizes), centres the window and translates the captions through the caption
// table. It reports nothing; when the screen cannot be read the window stays as designed.
//
// The screen in use is the room the window's inside has (wp::clientArea): under a window
// manager the work area less the window's frame, so that the window fills no more than
// the work area, frame and title bar included; without one the whole screen.

#include "dish-serving/layout/LayoutArithmetic.h"

#include "window-platform/core/LayoutUnits.h"

#include <string>

namespace wp {
struct Environment;
class Transaction;
class Window;
} // namespace wp

namespace quillet {

class CaptionTable;

// What the adapter reads besides the window: the environment record it fills, the
// transaction object the caption table reads through and the interface language code.
struct LayoutContext {
    wp::Environment* env = nullptr;
    wp::Transaction* transaction = nullptr;
    std::string languageCode;
};

void adaptWindow(wp::Window& o_w, ResizeMode mode, const LayoutContext& context);

// The two entries the windows call, on the globals `env`, `sqlca` and `gs_yyxx`:
// scaling to the screen, and keeping the designed size.
void f_resize(wp::Window& o_w);
void f_resize1(wp::Window& o_w);

// Scaling, centring and translation on a screen already converted into layout units.
void layOutOnScreen(
    wp::Window& o_w, ResizeMode mode, long screenWidth, long screenHeight, const CaptionTable& captions);
// The same in a part of the screen (layout units from the screen's top left corner): the
// window is scaled for the part's size and centred in it.
void layOutInArea(wp::Window& o_w, ResizeMode mode, wp::UnitRect area, const CaptionTable& captions);

} // namespace quillet
