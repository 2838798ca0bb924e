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

class ScreenPointer final : public PointerService {
public:
    void set(Pointer pointer) override;
};

} // namespace

PointerService& PointerService::standard()
{
    static ScreenPointer pointer;
    return pointer;
}

void setPointer(Pointer pointer) { PointerService::current().set(pointer); }

void ScreenPointer::set(Pointer pointer)
{
    // A program without windows (a command-line tool) has no pointer to show.
    if (!qApp)
        return;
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
