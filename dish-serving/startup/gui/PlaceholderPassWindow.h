#pragma once

// A stand-in for the pass window while it is being built: titled like it, and closed
// by message 16 like it.

#include "window-platform/gui/Window.h"

namespace quillet {

class PlaceholderPassWindow : public wp::Window {
    Q_OBJECT
public:
    PlaceholderPassWindow()
        : wp::Window("w_cc_main", {0, 0, 3657, 2400})
    {
        setTitle("Quillet");
    }
};

} // namespace quillet
