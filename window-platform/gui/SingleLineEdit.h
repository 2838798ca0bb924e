#pragma once

// A single-line edit. Its `modified` event runs when the user has changed the text and
// then presses Enter or moves the focus away; text set by the program raises nothing.

#include "window-platform/gui/Control.h"

#include <QLineEdit>

namespace wp {

class SingleLineEdit : public ControlOf<QLineEdit> {
    Q_OBJECT
public:
    enum class Style { Normal, Password };
    SingleLineEdit(QWidget* parent, const char* name, UnitRect geometry, int tabOrder, Style style = Style::Normal);
    std::string_view kind() const override { return "singlelineedit"; }
    bool hasText() const override { return true; }
    std::string text() const override { return QLineEdit::text().toStdString(); }
    void setText(std::string_view text) override;

    void setModifiedHandler(std::function<void()> handler) { m_modifiedHandler = std::move(handler); }
    // Whether the user has changed the text since the program last set it or `modified` ran.
    bool changedByUser() const { return m_changedByUser; }
    // Gives the text back to the field as the user's own, selected: the next Enter or
    // focus change raises `modified` for it, and typing replaces it.
    void setTextAsTyped(std::string_view text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void raiseModifiedIfChanged();

    bool m_changedByUser = false;
    std::function<void()> m_modifiedHandler;
};

} // namespace wp
