#include "dish-serving/pass/w_cc_xfmm.h"

#include "dish-serving/layout/WindowLayoutAdapter.h"
#include "dish-serving/pass/PassLook.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/core/TextFunctions.h"
#include "window-platform/data/Transaction.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"
#include "window-platform/gui/VirtualKeys.h"

namespace quillet {

namespace {
constexpr long kDarkRed = 128;
constexpr long kYellow = 65535;
constexpr long kCyan = 16776960;

// An operator has a number: a user without one is refused like a wrong password. Two
// users sharing a password give the lower number.
const char* const kOperatorLookup = "SELECT yhbh, yhxm FROM xt_yhzl WHERE yhmm = ? AND yhbh <> '' ORDER BY yhbh";
} // namespace

w_cc_xfmm::w_cc_xfmm()
    : wp::Window("w_cc_xfmm", {393, 560, 2117, 328}, Frame::NoTitleBar)
{
    // Without a title bar the title still names the window in the window manager's lists.
    setTitle("输入密码");
    setBackgroundColour(*this, kDarkRed);
    st_2 = new wp::StaticText(this, "st_2", {1623, 120, 421, 88}, "[Esc_返回]");
    setDesignFont(*st_2, "宋体", 12, Weight::Bold);
    setTextColour(*st_2, kCyan);
    sle_1 = new wp::SingleLineEdit(this, "sle_1", {686, 72, 914, 160}, 10, wp::SingleLineEdit::Style::Password);
    setDesignFont(*sle_1, "Arial", 24, Weight::Bold);
    st_1 = new wp::StaticText(this, "st_1", {55, 100, 649, 128}, "输入密码:");
    setDesignFont(*st_1, "宋体", 20, Weight::Bold);
    setTextColour(*st_1, kYellow);
    st_1->setEnabled(false);
    gb_2 = new wp::GroupBox(this, "gb_2", {37, 12, 2025, 252}, "");
    setTextColour(*gb_2, kYellow);
    gb_2->lower();
    // Keys typed into the edit do not reach the window's key event: the edit hands them on.
    sle_1->setKeyHandler([this](int virtualKey) { key(virtualKey); });
    sle_1->setModifiedHandler([this] { sle_1_modified(); });
}

void w_cc_xfmm::open()
{
    f_resize(*this);
    gs_find.scode.clear();
    gs_find.sname.clear();
    sle_1->setFocus();
}

void w_cc_xfmm::key(int virtualKey)
{
    gs_find.scode.clear();
    gs_find.sname.clear();
    if (virtualKey == wp::vk::Return)
        checkPassword();
    else if (virtualKey == wp::vk::Escape)
        close();
}

void w_cc_xfmm::checkPassword()
{
    const std::string typed = wp::trim(sle_1->text());
    if (typed.empty())
        return;
    std::string yhbh;
    std::string yhxm;
    const long code = sqlca.selectInto(kOperatorLookup, {typed}, {&yhbh, &yhxm});
    // A failing lookup is no wrong password: the operator sees the server's error.
    if (code == wp::kSqlError) {
        refuse("数据库错误", sqlca.SQLErrText, wp::Icon::StopSign);
        return;
    }
    if (wp::trim(yhbh).empty()) {
        refuse("系统信息", "密码错误，请重新输入!!!", wp::Icon::Information);
        return;
    }
    gs_find.scode = yhbh;
    gs_find.sname = yhxm;
    close();
}

void w_cc_xfmm::refuse(const std::string& title, const std::string& text, wp::Icon icon)
{
    wp::messageBox(title, text, icon);
    sle_1->setText("");
    sle_1->setFocus();
}

void w_cc_xfmm::sle_1_modified()
{
    if (!wp::trim(sle_1->text()).empty())
        return;
    sle_1->setText("");
    sle_1->setFocus();
}

} // namespace quillet
