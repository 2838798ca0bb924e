#pragma once

// The notice that confirms a serving action: one line of large red text on a yellow strip
// in the middle of the screen, from `gs_find.sname`. It closes at its first timer tick,
// 2 seconds after opening, on Enter or Esc, or on a click on the text; it keeps its
// designed size and centres itself. It returns nothing.

#include "window-platform/gui/Window.h"

namespace wp {
class GroupBox;
class StaticText;
} // namespace wp

namespace quillet {

class w_mess : public wp::Window {
public:
    w_mess();

    void open() override;
    void key(int virtualKey) override;
    void timer() override;

    wp::StaticText* st_mc;
    wp::GroupBox* gb_1;
};

} // namespace quillet
