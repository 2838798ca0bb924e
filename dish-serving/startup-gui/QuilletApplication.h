#pragma once

// The application object of quillet: its start-up (the open event) and the program
// around it. Start-up closes a copy already running (found by the pass window's title,
// asked with message 16 and a bounded wait), requires SETUP.CFG, runs the first-run
// registration when Net_Loc is "0", connects `sqlca` from NETDB, sets the globals and
// opens the pass window, which the factory makes (the real one in the program, a probe
// in tests). A step that fails halts: start-up returns Halted with the pass window
// never opened.
//
// While the pass window is open it is registered under its title as a message window,
// so the next copy finds it; message 16 closes every window of the program (a response
// window too), is answered, and then the program ends.

#include "window-platform/gui/Window.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::winmsg {
class QtMessageWindow;
}

namespace quillet {

using PassWindowFactory = std::function<std::unique_ptr<wp::Window>()>;

// WM_CLOSE, the message a second copy sends the first.
inline constexpr unsigned kCloseMessage = 16;

class QuilletApplication {
public:
    enum class Outcome { Running, Halted };

    explicit QuilletApplication(PassWindowFactory factory);
    ~QuilletApplication();
    QuilletApplication(const QuilletApplication&) = delete;
    QuilletApplication& operator=(const QuilletApplication&) = delete;

    void create();
    Outcome open(const std::string& commandline);
    void destroy();

    // The pass window once opened.
    wp::Window* passWindow() const { return m_passWindow.get(); }

private:
    void closeRunningCopy(const std::string& title) const;
    bool connectDefaultTransaction(const std::string& computerName);
    void openPassWindow();
    void registerPassWindow();
    std::int64_t closeEverything();

    PassWindowFactory m_factory;
    std::unique_ptr<wp::Window> m_passWindow;
    std::unique_ptr<platform::winmsg::QtMessageWindow> m_messageWindow;
};

// What main() runs: the application (its own QApplication unless one exists), start-up
// before the event loop, then the loop. 1 when start-up halts, 0 once the pass window
// has closed.
int runQuillet(int argc, char** argv, PassWindowFactory factory);

} // namespace quillet
