#include "window-platform/gui/Window.h"

#include "window-platform/data/DataStore.h"
#include "window-platform/gui/Control.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/ResponseWindows.h"
#include "window-platform/gui/VirtualKeys.h"
#include "window-platform/gui/WindowManagerHints.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace wp {

namespace {

bool isEditField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget)
        || qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

Window::Window(const char* name, UnitRect designGeometry, Frame frame)
    : m_geometry(designGeometry)
    , m_frame(frame)
{
    // A failed retrieval shows the platform's own error box, as the lists' callers expect.
    static const bool errorBoxInstalled = [] {
        DataStore::setDatabaseErrorReporter(
            [](const std::string& text) { messageBox("数据库错误", text, Icon::StopSign); });
        return true;
    }();
    (void)errorBoxInstalled;
    setObjectName(QString::fromUtf8(name));
    if (frame == Frame::NoTitleBar)
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint);
    keepPlacementTrue(*this);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { timer(); });
    applyGeometry();
}

Window::~Window()
{
    // The derived window, whose scripts the controls' handlers and the children's
    // connections call, is gone already; Qt's destructor is still to come, and closes the
    // window if it is shown: the focus leaving a field then reaches the field, and a field
    // with a code being typed would raise `modified` on what is left of the window. From
    // here on no control raises a handler and no child's signal reaches the window.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (auto* control = dynamic_cast<Control*>(child))
            control->stopEvents();
    }
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void Window::setTitle(std::string_view title)
{
    setWindowTitle(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
}

void Window::setGeometryUnits(UnitRect geometry)
{
    m_geometry = geometry;
    applyGeometry();
}

void Window::applyGeometry()
{
    setGeometry(unitsToPixelsX(m_geometry.x), unitsToPixelsY(m_geometry.y), unitsToPixelsX(m_geometry.width),
        unitsToPixelsY(m_geometry.height));
}

void Window::timerStart(double seconds)
{
    if (seconds <= 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(static_cast<int>(seconds * 1000));
}

void Window::applyTabOrder()
{
    std::vector<Control*> ordered;
    for (Control* control : controlArray()) {
        if (control->tabOrder() > 0)
            ordered.push_back(control);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const Control* a, const Control* b) { return a->tabOrder() < b->tabOrder(); });
    for (std::size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(&ordered[i - 1]->widget(), &ordered[i]->widget());
    if (!ordered.empty() && !focusWidget())
        ordered.front()->widget().setFocus(Qt::OtherFocusReason);
}

void Window::openWindow()
{
    applyTabOrder();
    open();
    show();
}

void Window::keyPressEvent(QKeyEvent* event)
{
    // Keys typed into an edit field that the edit does not use reach the window too; the
    // window's key event is only for keys pressed outside edit fields. The window's own
    // focus widget tells, also while the window is not the active one.
    if (isEditField(focusWidget())) {
        QWidget::keyPressEvent(event);
        return;
    }
    key(virtualKeyOf(event->key()));
    event->accept();
}

void Window::closeEvent(QCloseEvent* event)
{
    if (closequery() != 0) {
        event->ignore();
        return;
    }
    closing();
    m_timer.stop();
    event->accept();
    emit closed();
}

void openResponse(Window& window) { ResponseWindows::current().run(window); }

} // namespace wp
