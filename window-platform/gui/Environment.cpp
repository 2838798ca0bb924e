#include "window-platform/gui/Environment.h"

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
};

} // namespace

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

} // namespace wp
