#pragma once

// A real X display of the test's own: an Xvfb server of the size asked for, on a display
// number it picks itself (-displayfd, so no two runs collide), and optionally a window
// manager on it. Both are started by the constructor, each as a child that ends with the
// test process, and stopped by their process ids in the destructor. ready() says whether
// both came up within their time; error() says why not, with what they wrote. A test
// that needs the display fails when it is not ready: it never skips.
//
// Which threads: the one that made it; nothing runs on a thread of its own.

#include "tests/support/TempFolder.h"

#include <sys/types.h>

#include <string>

namespace testsupport {

class TestDisplay {
public:
    struct Options {
        int width = 1024;
        int height = 768;
        // A program found on PATH ("icewm"), or empty for none.
        std::string windowManager;
    };

    explicit TestDisplay(const Options& options);
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool ready() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    // ":N", the value for DISPLAY.
    const std::string& name() const { return m_name; }
    const Options& options() const { return m_options; }

    // The options from the environment: FOH_TEST_DISPLAY, the screen and the window
    // manager ("800x600/icewm", "1024x768/none"); without it 1024 x 768 under icewm.
    static Options optionsFromEnvironment();

    // The display the test's main() started, for the cases; null before and after.
    static const TestDisplay* current() { return s_current; }
    static void setCurrent(const TestDisplay* display) { s_current = display; }

private:
    void startServer();
    void startWindowManager();
    bool waitForWindowManager();
    std::string logOf(const std::string& file) const;

    Options m_options;
    TempFolder m_folder{"foh-display"};
    std::string m_name;
    std::string m_error;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    static inline const TestDisplay* s_current = nullptr;
};

} // namespace testsupport
