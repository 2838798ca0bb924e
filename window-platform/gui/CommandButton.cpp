#include "window-platform/gui/CommandButton.h"

#include "window-platform/gui/VirtualKeys.h"

#include <QKeyEvent>

namespace wp {

CommandButton::CommandButton(QWidget* parent, const char* name, UnitRect geometry, int tabOrder, std::string_view text)
    : ControlOf<QPushButton>(parent, name, geometry, tabOrder)
{
    setText(text);
    setAutoDefault(false);
}

void CommandButton::keyPressEvent(QKeyEvent* event)
{
    if (deliverKey(virtualKeyOf(event->key()))) {
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace wp
