#pragma once

namespace wp {

// The environment record the programs query: the screen's size in pixels.
struct Environment {
    int ScreenWidth = 0;
    int ScreenHeight = 0;
};

} // namespace wp
