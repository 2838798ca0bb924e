#pragma once

// Triggered and posted events, and window messages posted inside the program. A
// triggered event is a direct call and runs at once and completely; a posted one runs
// from the event loop after the running event has returned.

#include <cstdint>
#include <functional>

class QObject;
class QWidget;

namespace wp {

namespace message {
constexpr unsigned KeyDown = 256; // WM_KEYDOWN; word parameter: the virtual-key code
}

// Runs `call` after the running event, on the thread of `context`; dropped when the
// context is gone by then.
void postEvent(QObject& context, std::function<void()> call);

// Post(handle, message, word, long): WM_KEYDOWN with VK_TAB moves the focus from the
// focused control of the target's window as the Tab key does. False for a message the
// platform does not carry.
bool post(QWidget& target, unsigned message, std::int64_t wordParameter, std::int64_t longParameter);

} // namespace wp
