#pragma once

// What every control of a window has beyond its Qt widget: its kind (the 4GL's control
// class name, which the window layout adapter dispatches on), its design geometry in
// layout units, its caption where it carries one, its tab order and the key handler
// that the programs' `us_key` events hang on. The widget's object name is the
// program's control name (`sle_server`, `cb_f6`, `dw_1`).
//
// Geometry is held in layout units and converted to pixels in applyGeometry() only.
// A control lives as long as the window (or page, or user object) that holds it.
//
// The handlers are the window's scripts: they call into the window that set them. Once
// that window is being destroyed (wp::Window's destructor stops them), a control raises
// none of them, whatever Qt still sends it while it goes: the focus leaving a field as the
// window it belongs to is closed by Qt's own destructor, with the window's part that the
// handlers call already gone.

#include "window-platform/core/LayoutUnits.h"

#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

class QWidget;

namespace wp {

class ControlContainer;

class Control {
public:
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    virtual std::string_view kind() const = 0;
    virtual QWidget& widget() = 0;
    const QWidget& widget() const { return const_cast<Control*>(this)->widget(); }
    std::string name() const;

    // Position in the parent and size, in layout units (the widget's own geometry is pixels).
    UnitRect geometryUnits() const { return m_geometry; }
    void setGeometryUnits(UnitRect geometry);

    // The caption of controls that carry one; the others have none and ignore a set.
    virtual bool hasText() const { return false; }
    virtual std::string text() const { return {}; }
    virtual void setText(std::string_view) { }

    // 0: the control takes no focus by Tab.
    int tabOrder() const { return m_tabOrder; }

    // Key presses typed into the control, as Windows virtual-key codes, before the
    // control handles them itself.
    void setKeyHandler(std::function<void(int virtualKey)> handler) { m_keyHandler = std::move(handler); }
    bool hasKeyHandler() const { return static_cast<bool>(m_keyHandler); }
    // Called by the key handler for a key it has dealt with in full: the control then
    // neither handles that key itself nor passes it on to its window.
    void consumeKey() { m_keyConsumed = true; }

    // No handler of the control runs from now on (the window that set them is going).
    void stopEvents() { m_eventsStopped = true; }

protected:
    Control(UnitRect geometry, int tabOrder)
        : m_geometry(geometry)
        , m_tabOrder(tabOrder)
    {
    }
    // Registers the control in its parent's control array and places the widget.
    void attach(QWidget* parent);
    // True when the handler consumed the key.
    bool deliverKey(int virtualKey);
    // Runs a handler the window set, unless there is none or events are stopped.
    template <typename Handler, typename... Args> void runHandler(const Handler& handler, Args&&... args) const
    {
        if (handler && !m_eventsStopped)
            handler(std::forward<Args>(args)...);
    }

private:
    void applyGeometry();

    UnitRect m_geometry;
    int m_tabOrder = 0;
    std::function<void(int)> m_keyHandler;
    bool m_keyConsumed = false;
    bool m_eventsStopped = false;
};

// A widget of type W that is a control: the object name, geometry and tab order given at
// creation, registered in its parent's control array.
template <typename W> class ControlOf : public W, public Control {
public:
    ControlOf(QWidget* parent, const char* name, UnitRect geometry, int tabOrder = 0)
        : W(parent)
        , Control(geometry, tabOrder)
    {
        W::setObjectName(QString::fromUtf8(name));
        attach(parent);
    }
    QWidget& widget() override { return *this; }
};

} // namespace wp
