#include "dish-serving/startup-gui/w_database.h"

#include "dish-serving/layout/WindowLayoutAdapter.h"
#include "dish-serving/startup-gui/DialogKeys.h"
#include "dish-serving/startup-gui/DialogLook.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/VirtualKeys.h"

namespace quillet {
namespace {

const QColor kMaroon(128, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);

} // namespace

w_database::w_database()
    : wp::Window("w_database", {0, 0, 2057, 992}, Frame::NoTitleBar)
{
    paintBackground(*this, kMaroon);
    setupEdits();
    setupLabels();
    setupButtons();
}

void w_database::setupEdits()
{
    // Creation order is the control array's order; the tab order runs server first.
    sle_code = new wp::SingleLineEdit(this, "sle_code", {814, 652, 1111, 108}, 50, wp::SingleLineEdit::Style::Password);
    sle_user = new wp::SingleLineEdit(this, "sle_user", {814, 504, 1111, 108}, 40);
    sle_database = new wp::SingleLineEdit(this, "sle_database", {814, 360, 1111, 108}, 30);
    sle_server = new wp::SingleLineEdit(this, "sle_server", {814, 216, 1111, 108}, 10);
    for (wp::SingleLineEdit* edit : {sle_code, sle_user, sle_database, sle_server}) {
        styleText(*edit, QStringLiteral("Arial"), 11, true);
        moveOnWithEnter(*edit);
    }
}

void w_database::setupLabels()
{
    struct Label {
        const char* name;
        wp::UnitRect geometry;
        const char* text;
    } const labels[] = {
        {"st_3", {73, 664, 759, 76}, "登录密码："},
        {"st_2", {73, 516, 759, 76}, "登录帐号[sa]："},
        {"st_4", {73, 372, 759, 76}, "数据库名称："},
        {"st_6", {73, 240, 759, 76}, "主机名称[或ip地址]："},
    };
    for (const Label& label : labels)
        styleText(*new wp::StaticText(this, label.name, label.geometry, label.text), QStringLiteral("Arial"), 12, true,
            kGreen);
}

void w_database::setupButtons()
{
    cb_esc = new wp::CommandButton(this, "cb_esc", {1106, 836, 626, 108}, 70, "取消返回_Esc");
    cb_f2 = new wp::CommandButton(this, "cb_f2", {320, 836, 626, 108}, 60, "连接数据库_F2");
    auto* st_1 = new wp::StaticText(this, "st_1", {498, 36, 978, 124}, "连接数据库");
    styleText(*st_1, QStringLiteral("宋体"), 22, true, kYellow);
    new wp::GroupBox(this, "gb_1", {50, 148, 1947, 652}, "");
    for (wp::CommandButton* button : {cb_esc, cb_f2}) {
        styleText(*button, QStringLiteral("Arial"), 12, false);
        pressWithEnter(*button);
    }
    connect(cb_f2, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cb_esc, &QPushButton::clicked, this, [this] { cancel(); });
}

void w_database::open()
{
    f_resize1(*this);
    gs_find.scode.clear();
    sle_server->setText(gs_find.sname);
    sle_database->setText(gs_find.svalue);
    sle_user->setText(gs_find.sfilter);
    sle_code->setText(gs_find.sfield);
    cb_f2->setFocus(Qt::OtherFocusReason);
}

void w_database::key(int virtualKey)
{
    dialogWindowKey(*this, virtualKey, {{wp::vk::F2, cb_f2}, {wp::vk::Escape, cb_esc}});
}

void w_database::confirm()
{
    // Assigned by count: GCC 12 misreads the literal form as an overlapping copy.
    gs_find.scode.assign(1, '1');
    gs_find.sname = wp::trim(sle_server->text());
    gs_find.svalue = wp::trim(sle_database->text());
    gs_find.sfilter = wp::trim(sle_user->text());
    gs_find.sfield = wp::trim(sle_code->text());
    close();
}

void w_database::cancel()
{
    gs_find.scode.clear();
    gs_find.sname.clear();
    gs_find.svalue.clear();
    gs_find.sfilter.clear();
    gs_find.sfield.clear();
    gs_find.stable.clear();
    close();
}

} // namespace quillet
