#pragma once

// The mouse and keyboard as a user works them: a click goes to a top-level window's
// QWindow at a point and Qt's own hit-testing decides which widget gets it; keys go to
// a window, whose focus widget takes them. Also the question a click asks first: which
// widget is on top at a control's centre.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The part of a check box or radio button that takes a click, its box and its label, in
// its own coordinates (the style's, as the button's own hit test asks it); a layout may
// make the widget much wider than that.
inline QRect clickableOfCheck(const QAbstractButton& button, QStyle::SubElement element)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return button.style()->subElementRect(element, &option, &button);
}

// Where a user aims at a control, in its own coordinates: its centre; a drop-down list's
// is the centre of its closed box, one line high at its top; a check box's or radio
// button's the centre of its box and label.
inline QPoint aimPoint(const QWidget& control)
{
    QRect box = control.rect();
    if (const auto* list = qobject_cast<const QComboBox*>(&control))
        box.setHeight(std::min(box.height(), list->sizeHint().height()));
    else if (const auto* check = qobject_cast<const QCheckBox*>(&control))
        box = clickableOfCheck(*check, QStyle::SE_CheckBoxClickRect).intersected(box);
    else if (const auto* radio = qobject_cast<const QRadioButton*>(&control))
        box = clickableOfCheck(*radio, QStyle::SE_RadioButtonClickRect).intersected(box);
    return box.center();
}

// The point in the top-level window's coordinates.
inline QPoint windowPoint(const QWidget& control) { return control.mapTo(control.window(), aimPoint(control)); }

// The widget Qt finds at the control's aim point, asked of the top-level window.
inline QWidget* widgetOnTop(QWidget& control) { return control.window()->childAt(windowPoint(control)); }

// A click at the control's aim point, given to the top-level window.
inline void clickThroughWindow(QWidget& control, Qt::MouseButton button = Qt::LeftButton)
{
    QApplication::processEvents();
    QWindow* window = control.window()->windowHandle();
    QTest::mouseClick(window, button, {}, windowPoint(control));
    QApplication::processEvents();
}

// A click at a point of the control (in its coordinates), given to the top-level window.
inline void clickThroughWindow(QWidget& control, QPoint local)
{
    QApplication::processEvents();
    QTest::mouseClick(control.window()->windowHandle(), Qt::LeftButton, {}, control.mapTo(control.window(), local));
    QApplication::processEvents();
}

// A double-click at a point of the control (in its coordinates), given to the top-level
// window as the mouse makes it: press, release, press (which Qt turns into the
// double-click) and release. The last release comes from the event loop that runs next,
// so when the double-click opened a modal window it arrives while that window is up, as
// the hand lifts while the window appears.
// `betweenTheClicks` runs after the first click's release and before the second press,
// within the double-click's time: what the program does then (a refresh, say) happens
// between the cook's two clicks.
inline void doubleClickThroughWindow(QWidget& control, QPoint local, const std::function<void()>& betweenTheClicks = {})
{
    QApplication::processEvents();
    QPointer<QWindow> window = control.window()->windowHandle();
    const QPoint at = control.mapTo(control.window(), local);
    const QPointF global = window->mapToGlobal(QPointF(at));
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    const int time = QTest::lastMouseTimestamp;
    const auto send = [window, at, global, time](QEvent::Type type, Qt::MouseButtons buttons) {
        if (window)
            qt_handleMouseEvent(window, at, global, buttons, Qt::LeftButton, type, {}, time);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (betweenTheClicks)
        betweenTheClicks();
    QTimer::singleShot(0, [send] { send(QEvent::MouseButtonRelease, Qt::NoButton); });
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    QApplication::processEvents();
    // The next click is a click of its own.
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

// Text typed as key events to a window (its focus widget takes them), ended with Enter
// when asked.
inline void typeToWindow(QWindow* window, const std::string& text, bool enter = false)
{
    for (const char c : text)
        QTest::keyClick(window, c);
    if (enter)
        QTest::keyClick(window, Qt::Key_Return);
}

// The widget drawn on top at a point of the window: at each level the last shown child
// there in stacking order, whether it takes the mouse or not.
inline QWidget* drawnOnTop(QWidget& window, QPoint at)
{
    QWidget* top = &window;
    for (;;) {
        QWidget* next = nullptr;
        const QObjectList& children = top->children();
        for (auto child = children.rbegin(); child != children.rend() && !next; ++child) {
            auto* widget = qobject_cast<QWidget*>(*child);
            if (widget && !widget->isWindow() && !widget->isHidden()
                && widget->geometry().contains(top->mapFrom(&window, at)))
                next = widget;
        }
        if (!next)
            return top;
        top = next;
    }
}

// Whether the widget takes input from the user: buttons, edits, drop-down lists, lists
// and tab bars.
inline bool takesInput(const QWidget& widget)
{
    return qobject_cast<const QAbstractButton*>(&widget) || qobject_cast<const QLineEdit*>(&widget)
        || qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QAbstractItemView*>(&widget)
        || qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QPlainTextEdit*>(&widget)
        || qobject_cast<const QTextEdit*>(&widget) || qobject_cast<const QTabBar*>(&widget);
}

// A widget's name for a report: its object name, else its class and text.
inline std::string describe(const QWidget* widget)
{
    if (!widget)
        return "nothing (outside the window)";
    std::string name = widget->objectName().toStdString();
    if (name.starts_with("qt_") && widget->parentWidget()) // a part of a control, such as a list's viewport
        return name + " of " + describe(widget->parentWidget());
    if (name.empty()) {
        name = widget->metaObject()->className();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            name += " \"" + button->text().toStdString() + "\"";
        if (const QWidget* parent = widget->parentWidget(); parent && !widget->isWindow())
            name += " in " + describe(parent);
    }
    return name;
}

// Every visible, enabled input control of the top-level window whose aim point another
// widget takes (the mouse goes there) or is drawn over, as "control (under on-top)".
// `checked` counts the controls looked at.
inline std::vector<std::string> coveredControls(QWidget& window, int* checked = nullptr)
{
    QApplication::processEvents();
    std::vector<std::string> covered;
    const auto isOrIsIn
        = [](QWidget* found, QWidget* control) { return found == control || control->isAncestorOf(found); };
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->window() != &window || !control->isVisibleTo(&window) || !control->isEnabled()
            || !takesInput(*control))
            continue;
        if (checked)
            ++*checked;
        if (QWidget* onTop = widgetOnTop(*control); !isOrIsIn(onTop, control))
            covered.push_back(describe(control) + " (under " + describe(onTop) + ")");
        else if (QWidget* drawn = drawnOnTop(window, windowPoint(*control)); !isOrIsIn(drawn, control))
            covered.push_back(describe(control) + " (drawn over by " + describe(drawn) + ")");
    }
    return covered;
}

} // namespace testsupport
