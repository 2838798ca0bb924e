#pragma once

// What the runtime asks of an X window manager and tells it, over Qt's own connection to
// the X server: the frame it will draw around a window, asked before the window is shown
// so that the window can be laid out inside the work area with its title bar on the
// screen; and that a dialog belongs to the window that opened it and is not listed in the
// task bar on its own. On another platform (Qt's offscreen one in tests) or on a display
// without a window manager nothing is asked or told: there is no frame and no task bar.
//
// Which threads: the GUI thread only (Qt's connection to the X server is the GUI thread's).

#include "window-platform/gui/Environment.h"

#include <optional>

class QWidget;

namespace wp {

// The frame the window manager will draw around the top-level `window`, which is not
// shown yet; none when no window manager runs or none answers within a second or two.
std::optional<FrameMargins> requestedFrame(QWidget& window);

// The window a dialog opened now belongs to: `active` (the active window, as noted when
// the dialog was asked for); while no window is active (a dialog has just closed and the
// window manager has not yet given the keyboard back to its opener), the modal window
// still up, else the program's main window on the screen; null when there is none.
QWidget* dialogOwner(QWidget* active);

// Makes the top-level `window`, not shown yet, a dialog of `opener` (which may be null):
// it stays above it, and the task bar lists only the opener.
void makeDialogOf(QWidget& window, QWidget* opener);

// Tells the task bar to leave out the top-level `window`, which is not shown yet.
void keepOffTaskBar(QWidget& window);

// Keeps Qt's idea of where the top-level `window` is (which places its drop-down lists)
// the X server's: a window manager may report a modal window's place wrongly when it
// maps it (icewm reports it a title bar's height too low), and Qt believes the report.
// Each time the window is shown, once it is on the screen, a place of Qt's apart from
// the server's is answered by asking for the server's place, which the window manager
// then reports.
void keepPlacementTrue(QWidget& window);

} // namespace wp
