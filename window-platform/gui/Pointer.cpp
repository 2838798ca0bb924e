#include "window-platform/gui/Pointer.h"

#include <QApplication>
#include <QCursor>

namespace wp {
namespace {

bool waitPointerShown = false;

void restoreArrow()
{
    if (!waitPointerShown)
        return;
    waitPointerShown = false;
    QApplication::restoreOverrideCursor();
}

} // namespace

void setPointer(Pointer pointer)
{
    if (pointer == Pointer::Arrow) {
        restoreArrow();
        return;
    }
    if (waitPointerShown)
        return;
    waitPointerShown = true;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QMetaObject::invokeMethod(
        qApp, [] { restoreArrow(); }, Qt::QueuedConnection);
}

} // namespace wp
