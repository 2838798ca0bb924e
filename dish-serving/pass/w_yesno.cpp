#include "dish-serving/pass/w_yesno.h"

#include "dish-serving/pass/AnswerTimeout.h"
#include "dish-serving/pass/PassLook.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/Events.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/VirtualKeys.h"

#include <QApplication>

namespace quillet {

namespace {
constexpr long kDarkRed = 128;
constexpr long kYellow = 65535;
constexpr long kGreen = 65280;
} // namespace

w_yesno::w_yesno()
    : wp::Window("w_yesno", {0, 0, 2427, 868}, Frame::NoTitleBar)
{
    // Without a title bar the title still names the window in the window manager's lists.
    setTitle("选择需要的操作");
    setBackgroundColour(*this, kDarkRed);
    dw_1 = new wp::DataWindow(this, "dw_1", {142, 468, 2149, 244}, 50);
    dw_1->setDataObject("d_cc_yesno");
    dw_1->setFrameShape(QFrame::NoFrame);
    // The two answers are all the list holds: no scroll bars beside them.
    dw_1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dw_1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dw_1->setClickedHandler([this](long, const std::string& objectName) { dw_1_clicked(objectName); });
    st_mc = new wp::StaticText(this, "st_mc", {59, 120, 2208, 168}, "选择需要的操作");
    setDesignFont(*st_mc, "Arial", 24, Weight::Bold);
    setTextColour(*st_mc, kYellow);
    gb_1 = new wp::GroupBox(this, "gb_1", {78, 360, 2272, 416}, "");
    setDesignFont(*gb_1, "Arial", 12);
    setTextColour(*gb_1, kGreen);
    gb_1->lower();
}

void w_yesno::open()
{
    centreOnScreen(*this);
    st_mc->setText(gs_find.sname);
    dw_1->setObjectText("t_1", gs_find.sfilter);
    dw_1->setObjectText("t_2", gs_find.wtitle);
    dw_1->setTransObject(sqlca);
    dw_1->insertRow(0);
    readTimeout();
    gs_find.scode.clear();
    dw_1->setFocus();
    if (ii_spsj > 0)
        timerStart(ii_spsj);
}

void w_yesno::readTimeout()
{
    wp::Value dmz;
    std::optional<std::string> parameter;
    if (sqlca.selectInto("SELECT dmz FROM xt_jbcs WHERE dmlb = '系统' AND dmbh = 'XT_SPSJ'", {}, {&dmz}) == 0
        && !dmz.isNull())
        parameter = dmz.toText();
    ii_spsj = static_cast<std::int16_t>(answerTimeoutSeconds(parameter).value_or(0));
}

void w_yesno::dw_1_clicked(const std::string& objectName)
{
    const std::string clicked = wp::trim(objectName);
    if (clicked == "t_1")
        gs_find.scode = "1";
    else if (clicked == "t_2")
        gs_find.scode = "2";
    else
        return;
    close();
}

void w_yesno::timer()
{
    gs_find.scode = "2";
    m_timedOut = true;
    close();
}

void w_yesno::key(int virtualKey)
{
    if (virtualKey == wp::vk::Escape) {
        gs_find.scode.clear();
        close();
    } else if (virtualKey == wp::vk::Return) {
        QWidget* focused = QApplication::focusWidget();
        wp::post(focused && focused->window() == this ? *focused : static_cast<QWidget&>(*dw_1), wp::message::KeyDown,
            wp::vk::Tab, 0);
    }
}

} // namespace quillet
