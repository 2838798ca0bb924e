#include "dish-serving/pass/w_mess.h"

#include "dish-serving/pass/PassLook.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/VirtualKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace quillet {

namespace {
constexpr long kYellow = 65535;
constexpr long kRed = 255;
constexpr double kShowSeconds = 2;
} // namespace

w_mess::w_mess()
    : wp::Window("w_mess", {0, 0, 2939, 376}, Frame::NoTitleBar)
{
    setBackgroundColour(*this, kYellow);
    st_mc = new wp::StaticText(this, "st_mc", {87, 108, 2775, 168}, "消费信息显示");
    setDesignFont(*st_mc, "Arial", 24, Weight::Bold);
    setTextColour(*st_mc, kRed);
    st_mc->setAlignment(Qt::AlignCenter);
    st_mc->setClickedHandler([this] { close(); });
    gb_1 = new wp::GroupBox(this, "gb_1", {41, 24, 2853, 300}, "");
    // The frame is drawn behind the text, so a click on the text reaches the text.
    gb_1->lower();
}

void w_mess::open()
{
    centreOnScreen(*this);
    st_mc->setText(gs_find.sname);
    timerStart(kShowSeconds);
}

void w_mess::key(int virtualKey)
{
    if (virtualKey == wp::vk::Return || virtualKey == wp::vk::Escape)
        close();
}

void w_mess::keyPressEvent(QKeyEvent* event)
{
    const int virtualKey = wp::virtualKeyOf(event->key());
    const bool closingKey = virtualKey == wp::vk::Return || virtualKey == wp::vk::Escape;
    if (!m_keysTo || !isVisible() || (!m_handingOn && closingKey)) {
        wp::Window::keyPressEvent(event);
        return;
    }
    event->accept();
    if (closingKey) {
        m_closedByHandedEnter = virtualKey == wp::vk::Return;
        close();
        return;
    }
    m_handingOn = true;
    // A key on its own, not a scan, leaves the notice to close as it would have.
    timerStart(kShowSeconds);
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
        event->nativeModifiers(), event->text(), event->isAutoRepeat(), event->count());
    QCoreApplication::sendEvent(m_keysTo, &copy);
}

void w_mess::timer() { close(); }

} // namespace quillet
