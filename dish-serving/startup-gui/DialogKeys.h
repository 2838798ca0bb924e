#pragma once

// The keys that quillet's connection dialog and engine download window share. The
// window's key event (keys pressed while the caret is in no edit) presses the button
// named after a function key, and turns Enter into a Tab posted to the window; an
// edit turns Enter into a Tab posted to itself; a focused button presses itself on
// Enter and consumes it, so no Tab follows and the focus stays where the button's
// action leaves it. None of them looks at Shift, Ctrl or Alt.

#include <initializer_list>

namespace wp {
class CommandButton;
class SingleLineEdit;
class Window;
} // namespace wp

namespace quillet {

struct FunctionKey {
    int virtualKey;
    wp::CommandButton* button;
};

// The window's key event: the button of `virtualKey` is pressed, Enter moves on as Tab.
void dialogWindowKey(wp::Window& window, int virtualKey, std::initializer_list<FunctionKey> buttons);
// Installs the edits' key handler.
void moveOnWithEnter(wp::SingleLineEdit& edit);
// Installs the buttons' key handler.
void pressWithEnter(wp::CommandButton& button);

} // namespace quillet
