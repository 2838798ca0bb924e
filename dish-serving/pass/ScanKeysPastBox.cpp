#include "dish-serving/pass/ScanKeysPastBox.h"

#include "dish-serving/pass/ScanKeysToField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quillet {

ScanKeysPastBox::ScanKeysPastBox(QWidget& field)
    : m_field(&field)
{
    qApp->installEventFilter(this);
}

ScanKeysPastBox::~ScanKeysPastBox() { qApp->removeEventFilter(this); }

bool ScanKeysPastBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_field || !watched->isWidgetType())
        return false;
    // Only keys typed into the box on top, not the ones handed to the field below it.
    QWidget* box = QApplication::activeModalWidget();
    auto* target = static_cast<QWidget*>(watched);
    if (!box || target->window() != box || box == m_field->window())
        return false;
    auto& key = static_cast<QKeyEvent&>(*event);
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || !ScanKeysToField::isScanKey(key, target))
        return false;
    QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
        key.nativeModifiers(), key.text(), key.isAutoRepeat(), key.count());
    QCoreApplication::sendEvent(m_field, &copy);
    return true;
}

} // namespace quillet
