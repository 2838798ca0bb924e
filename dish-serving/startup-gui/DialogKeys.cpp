#include "dish-serving/startup-gui/DialogKeys.h"

#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/Events.h"
#include "window-platform/gui/SingleLineEdit.h"
#include "window-platform/gui/VirtualKeys.h"
#include "window-platform/gui/Window.h"

#include <QApplication>

namespace quillet {

void dialogWindowKey(wp::Window& window, int virtualKey, std::initializer_list<FunctionKey> buttons)
{
    if (virtualKey == wp::vk::Return) {
        wp::post(window, wp::message::KeyDown, wp::vk::Tab, 0);
        return;
    }
    for (const FunctionKey& key : buttons) {
        if (key.virtualKey == virtualKey && key.button) {
            key.button->performClick();
            return;
        }
    }
}

void moveOnWithEnter(wp::SingleLineEdit& edit)
{
    edit.setKeyHandler([](int virtualKey) {
        if (virtualKey != wp::vk::Return)
            return;
        if (QWidget* focused = QApplication::focusWidget())
            wp::post(*focused, wp::message::KeyDown, wp::vk::Tab, 0);
    });
}

void pressWithEnter(wp::CommandButton& button)
{
    button.setKeyHandler([&button](int virtualKey) {
        if (virtualKey != wp::vk::Return)
            return;
        button.consumeKey();
        button.performClick();
    });
}

} // namespace quillet
