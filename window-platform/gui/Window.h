#pragma once

#include <algorithm>

// A window of the programs: a top-level Qt widget with its design geometry in layout
// units, its control array in creation order, its tab order, its timer and the events
// the programs' scripts hang on, as virtual member functions named after the events:
// open, timer, key (Windows virtual-key codes, for keys pressed while the caret is in no
// edit field), closequery (non-zero keeps the window open) and closing (the close event).
//
// Opening goes through openWindow() (main windows) or openResponse() (modal response
// windows, through the response-window seam); closing the program's last window ends the
// program, as Qt does for its last window.

#include "window-platform/core/LayoutUnits.h"
#include "window-platform/gui/ControlContainer.h"

#include <QTimer>
#include <QWidget>

#include <string>
#include <string_view>

namespace wp {

class Window : public QWidget, public ControlContainer {
    Q_OBJECT
public:
    enum class Frame { TitleBar, NoTitleBar };
    Window(const char* name, UnitRect designGeometry, Frame frame = Frame::TitleBar);
    // A window may be destroyed while it is shown and has the keyboard: its scripts end
    // with it, before Qt closes it.
    ~Window() override;

    std::string name() const { return objectName().toStdString(); }
    bool hasTitleBar() const { return m_frame == Frame::TitleBar; }
    std::string title() const { return windowTitle().toStdString(); }
    void setTitle(std::string_view title);

    // Position on the screen and size, in layout units.
    UnitRect geometryUnits() const { return m_geometry; }
    void setGeometryUnits(UnitRect geometry);
    void moveUnits(int x, int y) { setGeometryUnits({x, y, m_geometry.width, m_geometry.height}); }

    // Timer(seconds): raises `timer` every `seconds`; a new start replaces the period, 0 stops.
    void timerStart(double seconds);
    bool timerRunning() const { return m_timer.isActive(); }
    // The running timer's period in seconds (0 when stopped) and the milliseconds left
    // until its next event (-1 when stopped), so a test reads "Timer(30)" without waiting.
    double timerPeriod() const { return m_timer.isActive() ? m_timer.interval() / 1000.0 : 0.0; }
    // A coarse timer may report a little more than its period; the period bounds it.
    int timerRemaining() const { return std::min(m_timer.remainingTime(), m_timer.interval()); }

    // Puts the tab order in place and runs `open`, then shows the window.
    void openWindow();
    // The focus to the next control in tab order, as the Tab key moves it.
    void moveFocusAsTab() { focusNextPrevChild(true); }

    // The events, for the scripts of derived windows.
    virtual void open() { }
    virtual void timer() { }
    virtual void key(int /*virtualKey*/) { }
    virtual int closequery() { return 0; }
    virtual void closing() { }

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyTabOrder();
    void applyGeometry();

    UnitRect m_geometry;
    Frame m_frame;
    QTimer m_timer;
};

// Opens a response window and returns when it has closed (through the seam tests script).
void openResponse(Window& window);

} // namespace wp
