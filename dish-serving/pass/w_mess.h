#pragma once

// The notice that confirms a serving action: one line of large red text on a yellow strip
// in the middle of the screen, from `gs_find.sname`. It closes at its first timer tick,
// 2 seconds after opening, on Enter or Esc, or on a click on the text; it keeps its
// designed size while the text fits it, grows to show a longer text whole (wider up to the
// screen's width, then in more lines), and centres itself. It returns nothing.
//
// A scanner does not wait for the notice: a code scanned while it is up must not be lost.
// When told where typing belongs, the notice hands every key from the first one that is
// neither Enter nor Esc on there as it comes, and closes at the scan's Enter, which it
// keeps for its caller to act on (the caller waits for the notice anyway). So the scan
// never depends on which window the keyboard goes to while windows close and activate.

#include "window-platform/gui/Window.h"

#include <QPointer>

namespace wp {
class GroupBox;
class StaticText;
} // namespace wp

namespace quillet {

class w_mess : public wp::Window {
public:
    w_mess();

    void open() override;
    void key(int virtualKey) override;
    void timer() override;

    void handKeysTo(QWidget* field) { m_keysTo = field; }
    // Whether keys were handed on and the notice closed at their Enter.
    bool closedByHandedEnter() const { return m_closedByHandedEnter; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

public:
    wp::StaticText* st_mc;
    wp::GroupBox* gb_1;

private:
    void fitToText();

    QPointer<QWidget> m_keysTo;
    bool m_handingOn = false;
    bool m_closedByHandedEnter = false;
};

} // namespace quillet
