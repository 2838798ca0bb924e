#pragma once

// How a response window runs: modal, its opener waiting until it has closed. The standard
// service shows it application-modal, as a dialog of the window that was active (above
// it, and not listed in a task bar on its own), and runs a nested event loop until it
// closes; tests
// install ScriptedResponseWindows, which opens the window, runs the test's script on it
// (typing, clicking) and closes it if the script left it open.

#include "window-platform/gui/Seam.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace wp {

class Window;

class ResponseWindows {
public:
    virtual ~ResponseWindows() = default;
    virtual void run(Window& window) = 0;

    static ResponseWindows& current() { return Seam<ResponseWindows>::current(); }
    static ResponseWindows& standard();
};

class ScriptedResponseWindows : public ResponseWindows {
public:
    using Script = std::function<void(Window&)>;
    ScriptedResponseWindows()
        : m_install(*this)
    {
    }
    void script(Script script) { m_scripts.push_back(std::move(script)); }
    // Names of the windows opened, in order.
    const std::vector<std::string>& opened() const { return m_opened; }
    void run(Window& window) override;

private:
    std::deque<Script> m_scripts;
    std::vector<std::string> m_opened;
    ScopedInstall<ResponseWindows> m_install;
};

} // namespace wp
