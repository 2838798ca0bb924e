#pragma once

// The environment record and its query: the screen's size in pixels; and the room a
// window is laid out in: the work area (the screen less a window manager's panels) less
// the frame the window manager puts around that window. The queries go through a seam,
// so tests give the screen they need, or make the query fail. Without a window manager
// the work area is the whole screen and a window has no frame.
//
// Which threads: the GUI thread only, like every widget.

#include "window-platform/core/Environment.h"
#include "window-platform/core/LayoutUnits.h"
#include "window-platform/gui/Seam.h"

#include <optional>

namespace wp {

class Window;

// A part of the screen in pixels, from its top left corner.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The same part of the screen in layout units.
constexpr UnitRect unitsOf(const PixelRect& rect)
{
    return {pixelsToUnitsX(rect.x), pixelsToUnitsY(rect.y), pixelsToUnitsX(rect.width), pixelsToUnitsY(rect.height)};
}

// What a window manager draws around a window's inside (title bar, borders), in pixels.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const FrameMargins&, const FrameMargins&) = default;
};

class ScreenFacts {
public:
    virtual ~ScreenFacts() = default;
    // Width and height in pixels, or none when the screen cannot be read.
    virtual std::optional<Environment> read() = 0;
    // The part of the screen windows may cover: the screen less the panels of a window
    // manager; the whole screen without one. None when the screen cannot be read.
    virtual std::optional<PixelRect> workArea();
    // The frame the window manager puts around `window` once it is shown, asked before it
    // is; none without a window manager.
    virtual FrameMargins frameOf(Window& window);

    static ScreenFacts& current() { return Seam<ScreenFacts>::current(); }
    static ScreenFacts& standard();
};

// GetEnvironment: 1 with `env` filled, -1 (env unchanged) when the screen cannot be read.
int getEnvironment(Environment& env);

// The room for the inside of `window`: the work area less the window's frame (a window
// without a title bar has none), so that the window laid out and placed in it has its
// frame on the screen. None when the screen cannot be read.
std::optional<PixelRect> clientArea(Window& window);

// A screen of a given size in pixels, or none (the query fails), for tests; optionally
// with the work area and the frame a window manager would give.
class FixedScreen : public ScreenFacts {
public:
    explicit FixedScreen(std::optional<Environment> screen)
        : m_screen(screen)
        , m_install(*this)
    {
    }
    FixedScreen(Environment screen, PixelRect workArea, FrameMargins frame)
        : m_screen(screen)
        , m_workArea(workArea)
        , m_frame(frame)
        , m_install(*this)
    {
    }
    std::optional<Environment> read() override { return m_screen; }
    std::optional<PixelRect> workArea() override { return m_workArea ? m_workArea : ScreenFacts::workArea(); }
    FrameMargins frameOf(Window&) override { return m_frame; }

private:
    std::optional<Environment> m_screen;
    std::optional<PixelRect> m_workArea;
    FrameMargins m_frame;
    ScopedInstall<ScreenFacts> m_install;
};

} // namespace wp
