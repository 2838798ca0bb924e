#pragma once

// The environment record and its query: the screen's size in pixels. The query goes
// through a seam, so tests give the screen they need, or make the query fail.

#include "window-platform/core/Environment.h"
#include "window-platform/gui/Seam.h"

#include <optional>

namespace wp {

class ScreenFacts {
public:
    virtual ~ScreenFacts() = default;
    // Width and height in pixels, or none when the screen cannot be read.
    virtual std::optional<Environment> read() = 0;

    static ScreenFacts& current() { return Seam<ScreenFacts>::current(); }
    static ScreenFacts& standard();
};

// GetEnvironment: 1 with `env` filled, -1 (env unchanged) when the screen cannot be read.
int getEnvironment(Environment& env);

// A screen of a given size in pixels, or none (the query fails), for tests.
class FixedScreen : public ScreenFacts {
public:
    explicit FixedScreen(std::optional<Environment> screen)
        : m_screen(screen)
        , m_install(*this)
    {
    }
    std::optional<Environment> read() override { return m_screen; }

private:
    std::optional<Environment> m_screen;
    ScopedInstall<ScreenFacts> m_install;
};

} // namespace wp
