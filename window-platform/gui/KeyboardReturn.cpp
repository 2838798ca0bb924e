#include "window-platform/gui/KeyboardReturn.h"

#include <QApplication>

namespace wp {

KeyboardReturn::KeyboardReturn()
    : m_window(QApplication::activeWindow())
    , m_focus(m_window ? m_window->focusWidget() : nullptr)
{
}

void KeyboardReturn::giveBack() const
{
    if (!m_window || !m_window->isVisible())
        return;
    m_window->activateWindow();
    // Set on a window that the window system activates only later, the focus waits in it
    // as its focus control and is given when the activation comes.
    if (m_focus && m_focus->window() == m_window && m_focus->isVisible() && m_focus->isEnabled())
        m_focus->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace wp
