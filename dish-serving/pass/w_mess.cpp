#include "dish-serving/pass/w_mess.h"

#include "dish-serving/pass/PassLook.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/VirtualKeys.h"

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

void w_mess::timer() { close(); }

} // namespace quillet
