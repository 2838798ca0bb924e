#pragma once

// What a case on the test's display (tests/support/DisplayTestMain.cpp) asks of it: the
// X server's facts, whether a window manager runs, a label of the display for messages,
// the work area, and a window shown as the user sees it: mapped, managed, placed, and
// given the keyboard.

#include "tests/support/TestDisplay.h"
#include "tests/support/XWindowFacts.h"

#include <QRect>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace testsupport {

inline std::string text(const QRect& rect)
{
    std::ostringstream out;
    out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    return out.str();
}

class DisplayCase {
public:
    DisplayCase()
        : m_x(TestDisplay::current() ? TestDisplay::current()->name() : std::string())
    {
    }

    // For SetUp: the display is there and answers.
    bool ready() const { return TestDisplay::current() && m_x.connected(); }
    const XWindowFacts& x() const { return m_x; }
    bool underWindowManager() const { return !TestDisplay::current()->options().windowManager.empty(); }
    // "1024x768 icewm", "800x600 without a window manager".
    std::string where() const
    {
        const TestDisplay::Options& options = TestDisplay::current()->options();
        return std::to_string(options.width) + "x" + std::to_string(options.height) + " "
            + (underWindowManager() ? options.windowManager : std::string("without a window manager"));
    }
    QRect workArea() const { return m_x.workArea().value_or(m_x.screen()); }

    // Waits until the X server has the window on the screen and its frame stays where it
    // was put.
    void waitUntilShown(QWidget& window) const
    {
        const auto id = static_cast<std::uint32_t>(window.winId());
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_x.shown(id); }, 20000))
            << where() << ": " << window.objectName().toStdString() << " shown";
        QRect frame;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QRect now = m_x.frameRect(id);
                const bool settled = now == frame;
                frame = now;
                return settled;
            },
            20000));
    }
    // A main window just opened, shown and with the keyboard. Without a window manager
    // nobody gives a new window the keyboard: the program's own activation does, as after
    // every modal window.
    void waitUntilActive(QWidget& window) const
    {
        waitUntilShown(window);
        if (!underWindowManager())
            window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, 20000)) << where();
    }

private:
    XWindowFacts m_x;
};

} // namespace testsupport
