#include "window-platform/gui/SingleLineEdit.h"

#include "window-platform/gui/VirtualKeys.h"

#include <QKeyEvent>

namespace wp {

SingleLineEdit::SingleLineEdit(QWidget* parent, const char* name, UnitRect geometry, int tabOrder, Style style)
    : ControlOf<QLineEdit>(parent, name, geometry, tabOrder)
{
    if (style == Style::Password)
        setEchoMode(QLineEdit::Password);
    connect(this, &QLineEdit::textEdited, this, [this] { m_changedByUser = true; });
}

void SingleLineEdit::setText(std::string_view text)
{
    QLineEdit::setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    m_changedByUser = false;
}

void SingleLineEdit::setTextAsTyped(std::string_view text)
{
    setText(text);
    selectAll();
    m_changedByUser = true;
}

void SingleLineEdit::raiseModifiedIfChanged()
{
    if (!m_changedByUser)
        return;
    m_changedByUser = false;
    runHandler(m_modifiedHandler);
}

void SingleLineEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = virtualKeyOf(event->key());
    if (deliverKey(key)) {
        event->accept();
        return;
    }
    if (key == vk::Return)
        raiseModifiedIfChanged();
    QLineEdit::keyPressEvent(event);
}

void SingleLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    raiseModifiedIfChanged();
}

} // namespace wp
