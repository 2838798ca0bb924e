// main() of the tests that need a real X display: an X server of the test's own (and a
// window manager on it, as TestDisplay::optionsFromEnvironment says), then a Qt
// application on it through Qt's X platform, then the cases. A display that does not
// start fails the run, with the reason.
#include "tests/support/TestDisplay.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest's discovery) needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    const testsupport::TestDisplay display(testsupport::TestDisplay::optionsFromEnvironment());
    if (!display.ready()) {
        std::fprintf(stderr, "%s: no display for the tests: %s\n", argv[0], display.error().c_str());
        return 1;
    }
    ::setenv("DISPLAY", display.name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // No desktop session: Qt's X platform would look for a session bus (and libdbus, asked
    // without an address, ask the display for one); the windows under test need none.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/foh-test-no-session-bus", 1);
    testsupport::TestDisplay::setCurrent(&display);
    int result = 1;
    {
        // Closed before the server stops, so Qt never sees its connection go.
        QApplication application(argc, argv);
        result = RUN_ALL_TESTS();
    }
    testsupport::TestDisplay::setCurrent(nullptr);
    return result;
}
