#pragma once

// A command button: its `clicked` event is Qt's clicked signal; performClick() runs it as a
// click with the mouse would, for the key handlers that press buttons.

#include "window-platform/gui/Control.h"

#include <QPushButton>

namespace wp {

class CommandButton : public ControlOf<QPushButton> {
    Q_OBJECT
public:
    CommandButton(QWidget* parent, const char* name, UnitRect geometry, int tabOrder, std::string_view text);
    std::string_view kind() const override { return "commandbutton"; }
    bool hasText() const override { return true; }
    std::string text() const override { return QPushButton::text().toStdString(); }
    void setText(std::string_view text) override
    {
        QPushButton::setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    void performClick() { emit QPushButton::clicked(false); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace wp
