#pragma once

// The controls that add nothing to their Qt widget but their kind and caption: static
// texts, group boxes, check boxes, radio buttons, multi-line edits, edit masks, list boxes
// and pictures. They are one family, kept together.

#include "window-platform/gui/Control.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <functional>

namespace wp {

inline QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A static text raises `clicked` when the mouse button is released over it.
class StaticText : public ControlOf<QLabel> {
public:
    StaticText(QWidget* parent, const char* name, UnitRect geometry, std::string_view text)
        : ControlOf<QLabel>(parent, name, geometry, 0)
    {
        QLabel::setText(qText(text));
    }
    std::string_view kind() const override { return "statictext"; }
    bool hasText() const override { return true; }
    std::string text() const override { return QLabel::text().toStdString(); }
    void setText(std::string_view text) override { QLabel::setText(qText(text)); }

    void setClickedHandler(std::function<void()> handler) { m_clicked = std::move(handler); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            runHandler(m_clicked);
    }

private:
    std::function<void()> m_clicked;
};

// A group box only frames: it never takes a click, which reaches whatever lies beneath
// it, and it lies below its siblings whatever the order of creation, so the frame is
// drawn behind the controls it frames. A sibling created later stacks above it anyway.
class GroupBox : public ControlOf<QGroupBox> {
public:
    GroupBox(QWidget* parent, const char* name, UnitRect geometry, std::string_view text)
        : ControlOf<QGroupBox>(parent, name, geometry, 0)
    {
        setTitle(qText(text));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        lower();
    }
    std::string_view kind() const override { return "groupbox"; }
    bool hasText() const override { return true; }
    std::string text() const override { return title().toStdString(); }
    void setText(std::string_view text) override { setTitle(qText(text)); }
};

template <typename Button> class CaptionedButton : public ControlOf<Button> {
public:
    CaptionedButton(QWidget* parent, const char* name, UnitRect geometry, int tabOrder, std::string_view text)
        : ControlOf<Button>(parent, name, geometry, tabOrder)
    {
        Button::setText(qText(text));
    }
    bool hasText() const override { return true; }
    std::string text() const override { return Button::text().toStdString(); }
    void setText(std::string_view text) override { Button::setText(qText(text)); }
};

class CheckBox : public CaptionedButton<QCheckBox> {
public:
    using CaptionedButton::CaptionedButton;
    std::string_view kind() const override { return "checkbox"; }
};

// A click checks a radio button, and a checked one stays checked, also when it is the
// only one of its window (Qt would uncheck a lone one).
class RadioButton : public CaptionedButton<QRadioButton> {
public:
    using CaptionedButton::CaptionedButton;
    std::string_view kind() const override { return "radiobutton"; }

protected:
    // Reached with the button checked by a click on a button of no group (the checked
    // button of a group is not clicked off, and a group unchecks its previous choice here).
    void nextCheckState() override
    {
        if (!isChecked() || group())
            QRadioButton::nextCheckState();
    }
};

class MultiLineEdit : public ControlOf<QPlainTextEdit> {
public:
    using ControlOf::ControlOf;
    std::string_view kind() const override { return "multilineedit"; }
    bool hasText() const override { return true; }
    std::string text() const override { return toPlainText().toStdString(); }
    void setText(std::string_view text) override { setPlainText(qText(text)); }
};

class EditMask : public ControlOf<QLineEdit> {
public:
    EditMask(QWidget* parent, const char* name, UnitRect geometry, int tabOrder, std::string_view mask)
        : ControlOf<QLineEdit>(parent, name, geometry, tabOrder)
    {
        setInputMask(qText(mask));
    }
    std::string_view kind() const override { return "editmask"; }
};

class ListBox : public ControlOf<QListWidget> {
public:
    using ControlOf::ControlOf;
    std::string_view kind() const override { return "listbox"; }
};

class Picture : public ControlOf<QLabel> {
public:
    using ControlOf::ControlOf;
    std::string_view kind() const override { return "picture"; }
};

} // namespace wp
