#include "window-platform/gui/Environment.h"

#include "window-platform/gui/Window.h"
#include "window-platform/gui/WindowManagerHints.h"

#include <QGuiApplication>
#include <QScreen>

namespace wp {
namespace {

class PrimaryScreen : public ScreenFacts {
public:
    std::optional<Environment> read() override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        const QSize size = screen->size();
        return Environment{size.width(), size.height()};
    }
    std::optional<PixelRect> workArea() override
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        // The screen less the panels the window manager keeps free of windows.
        const QRect available = screen->availableGeometry();
        return PixelRect{available.x(), available.y(), available.width(), available.height()};
    }
    FrameMargins frameOf(Window& window) override { return requestedFrame(window).value_or(FrameMargins{}); }
};

} // namespace

std::optional<PixelRect> ScreenFacts::workArea()
{
    const std::optional<Environment> screen = read();
    if (!screen)
        return std::nullopt;
    return PixelRect{0, 0, screen->ScreenWidth, screen->ScreenHeight};
}

FrameMargins ScreenFacts::frameOf(Window&) { return {}; }

ScreenFacts& ScreenFacts::standard()
{
    static PrimaryScreen screen;
    return screen;
}

int getEnvironment(Environment& env)
{
    const std::optional<Environment> facts = ScreenFacts::current().read();
    if (!facts)
        return -1;
    env = *facts;
    return 1;
}

std::optional<PixelRect> clientArea(Window& window)
{
    ScreenFacts& facts = ScreenFacts::current();
    const std::optional<PixelRect> area = facts.workArea();
    if (!area)
        return std::nullopt;
    const FrameMargins frame = window.hasTitleBar() ? facts.frameOf(window) : FrameMargins{};
    return PixelRect{area->x + frame.left, area->y + frame.top, area->width - frame.left - frame.right,
        area->height - frame.top - frame.bottom};
}

} // namespace wp
