#include "dish-serving/pass/ScanKeysToField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quillet {

ScanKeysToField::ScanKeysToField(QWidget& field, QObject* parent)
    : QObject(parent)
    , m_field(&field)
{
}

bool ScanKeysToField::isScanKey(const QKeyEvent& key, const QWidget* focused)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        return true;
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isPrint())
            return false;
    }
    return !(key.key() == Qt::Key_Space && qobject_cast<const QAbstractButton*>(focused));
}

bool ScanKeysToField::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_field || m_handing || !watched->isWidgetType())
        return false;
    // Only keys typed into this window: a notice that hands its keys to the field, or the
    // field passing its Enter up to the window, must find them where they were sent.
    QWidget* window = m_field->window();
    QWidget* focused = window->focusWidget();
    if (QApplication::activeWindow() != window || focused == m_field || !m_field->isVisible() || !m_field->isEnabled())
        return false;
    auto& key = static_cast<QKeyEvent&>(*event);
    if (!isScanKey(key, focused))
        return false;
    m_handing = true;
    m_field->setFocus(Qt::OtherFocusReason);
    QCoreApplication::sendEvent(m_field, &key);
    m_handing = false;
    return true;
}

} // namespace quillet
