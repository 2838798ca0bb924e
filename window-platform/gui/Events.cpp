#include "window-platform/gui/Events.h"

#include "window-platform/gui/VirtualKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace wp {

void postEvent(QObject& context, std::function<void()> call)
{
    QMetaObject::invokeMethod(&context, std::move(call), Qt::QueuedConnection);
}

bool post(QWidget& target, unsigned message, std::int64_t wordParameter, std::int64_t /*longParameter*/)
{
    if (message != message::KeyDown || wordParameter != vk::Tab)
        return false;
    // A posted key press, handled like one typed: QWidget turns Tab into a focus move.
    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
    return true;
}

} // namespace wp
