#pragma once

// The keyboard back where it was when a modal box or window has closed: the window that
// was active when it opened is activated again, and the control that had the focus in it
// gets the focus back. The runtime does this itself instead of leaving it to the window
// manager: without one the X focus falls to the root window when the modal window goes,
// and the keys typed next reach no window of the program; with one, the activation may
// go elsewhere or come late.
//
// Which threads: the GUI thread only, like every widget.

#include <QPointer>
#include <QWidget>

namespace wp {

class KeyboardReturn {
public:
    // Notes the active window and its focus control, before the modal window opens.
    KeyboardReturn();
    // The window that was active, or null.
    QWidget* opener() const { return m_window; }
    // Activates that window again and gives the focus back to its control, when both are
    // still shown; the modal window has closed by now.
    void giveBack() const;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

} // namespace wp
