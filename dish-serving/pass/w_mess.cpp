#include "dish-serving/pass/w_mess.h"

#include "dish-serving/pass/PassLook.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/core/LayoutUnits.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/VirtualKeys.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>

#include <algorithm>

namespace quillet {

namespace {
constexpr long kYellow = 65535;
constexpr long kRed = 255;
constexpr double kShowSeconds = 2;
constexpr wp::UnitRect kDesign{0, 0, 2939, 376};
constexpr wp::UnitRect kTextDesign{87, 108, 2775, 168};
constexpr wp::UnitRect kFrameDesign{41, 24, 2853, 300};
} // namespace

w_mess::w_mess()
    : wp::Window("w_mess", kDesign, Frame::NoTitleBar)
{
    // Without a title bar the title still names the window in the window manager's lists.
    setTitle("消费信息显示");
    setBackgroundColour(*this, kYellow);
    st_mc = new wp::StaticText(this, "st_mc", kTextDesign, "消费信息显示");
    setDesignFont(*st_mc, "Arial", 24, Weight::Bold);
    setTextColour(*st_mc, kRed);
    st_mc->setAlignment(Qt::AlignCenter);
    st_mc->setClickedHandler([this] { close(); });
    gb_1 = new wp::GroupBox(this, "gb_1", kFrameDesign, "");
    // The frame is drawn behind the text, so a click on the text reaches the text.
    gb_1->lower();
}

void w_mess::open()
{
    st_mc->setText(gs_find.sname);
    fitToText();
    centreOnScreen(*this);
    timerStart(kShowSeconds);
}

// The designed strip holds a short dish name in one line. A longer text widens the
// notice around it, up to the width of the screen; what is still too wide then wraps,
// and the notice grows by the height of the further lines. The text is never cut.
void w_mess::fitToText()
{
    const QFontMetrics metrics(st_mc->font());
    const QString text = st_mc->QLabel::text();
    const int textWidth = metrics.horizontalAdvance(text);
    const int sides = kDesign.width - kTextDesign.width;
    wp::Environment screen;
    const int screenWidth = wp::getEnvironment(screen) == 1 ? wp::pixelsToUnitsX(screen.ScreenWidth) : kDesign.width;
    // One pixel either side for the rounding between pixels and units.
    const int wanted = wp::pixelsToUnitsX(textWidth + 2) + sides;
    const int width = std::clamp(wanted, kDesign.width, std::max(kDesign.width, screenWidth));
    const int textPixels = wp::unitsToPixelsX(width - sides);
    const bool wraps = textWidth > textPixels;
    st_mc->setWordWrap(wraps);
    int taller = 0;
    if (wraps) {
        const QRect lines
            = metrics.boundingRect(QRect(0, 0, textPixels, 1 << 20), Qt::AlignCenter | Qt::TextWordWrap, text);
        taller = std::max(0, wp::pixelsToUnitsY(lines.height()) - kTextDesign.height);
    }
    // The strip, the text and the frame all grow by the same width and height.
    const auto grown = [&](wp::UnitRect design) {
        design.width += width - kDesign.width;
        design.height += taller;
        return design;
    };
    setGeometryUnits(grown(kDesign));
    st_mc->setGeometryUnits(grown(kTextDesign));
    gb_1->setGeometryUnits(grown(kFrameDesign));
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
