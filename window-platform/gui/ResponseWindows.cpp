#include "window-platform/gui/ResponseWindows.h"

#include "window-platform/gui/KeyboardReturn.h"
#include "window-platform/gui/Window.h"
#include "window-platform/gui/WindowManagerHints.h"

#include <QEventLoop>

namespace wp {
namespace {

class ModalResponseWindows : public ResponseWindows {
public:
    void run(Window& window) override
    {
        // The window that was active gets the keyboard back when the response window has
        // closed, so typing goes on where it was.
        const KeyboardReturn keyboard;
        QEventLoop loop;
        QObject::connect(&window, &Window::closed, &loop, &QEventLoop::quit);
        window.setWindowModality(Qt::ApplicationModal);
        makeDialogOf(window, dialogOwner(keyboard.opener()));
        window.openWindow();
        if (window.isVisible())
            loop.exec();
        if (keyboard.opener() != &window)
            keyboard.giveBack();
    }
};

} // namespace

ResponseWindows& ResponseWindows::standard()
{
    static ModalResponseWindows windows;
    return windows;
}

void ScriptedResponseWindows::run(Window& window)
{
    m_opened.push_back(window.name());
    window.openWindow();
    if (!m_scripts.empty()) {
        Script script = std::move(m_scripts.front());
        m_scripts.pop_front();
        if (window.isVisible())
            script(window);
    }
    if (window.isVisible())
        window.close();
}

} // namespace wp
