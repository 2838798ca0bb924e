#include "window-platform/gui/Pointer.h"

#include <QApplication>
#include <QCursor>

namespace wp {
namespace {

class QtPointers : public Pointers {
public:
    void set(Pointer pointer) override
    {
        if (pointer == Pointer::Arrow) {
            restoreArrow();
            return;
        }
        if (m_waitPointerShown)
            return;
        m_waitPointerShown = true;
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        QMetaObject::invokeMethod(
            qApp, [this] { restoreArrow(); }, Qt::QueuedConnection);
    }

private:
    void restoreArrow()
    {
        if (!m_waitPointerShown)
            return;
        m_waitPointerShown = false;
        QApplication::restoreOverrideCursor();
    }

    bool m_waitPointerShown = false;
};

} // namespace

Pointers& Pointers::standard()
{
    static QtPointers pointers;
    return pointers;
}

void setPointer(Pointer pointer) { Pointers::current().set(pointer); }

} // namespace wp
