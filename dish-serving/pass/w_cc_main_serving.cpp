// Dish serving on the pass window: a scanned barcode marks its line served, a double-click
// on a dish line asks whether it is served or not. Both stop the refresh timer first and
// start it again with 30 seconds as their last step, on every path, so no refresh runs
// while a dialog is open.

#include "dish-serving/pass/DishServing.h"
#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/pass/w_mess.h"
#include "dish-serving/pass/w_yesno.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/SingleLineEdit.h"

namespace quillet {

namespace {

constexpr double kRefreshSeconds = 30;

// Keys typed while the notice is up (the next scan) go on into the barcode field. True when
// a scan ended with its Enter meanwhile: its code waits in the field to be served.
bool showNotice(const std::string& text, wp::SingleLineEdit& barcodeField)
{
    gs_find.sname = text;
    w_mess notice;
    notice.handKeysTo(&barcodeField);
    wp::openResponse(notice);
    return notice.closedByHandedEnter();
}

void showDatabaseError(const std::string& errorText) { wp::messageBox("数据库错误", errorText, wp::Icon::StopSign); }

// Another station, a cashier or a backup kept the database past the wait: nothing was
// written, and trying again moments later usually succeeds.
void showDatabaseBusy(const char* whatToDo)
{
    wp::messageBox("系统信息", std::string("数据库正忙,") + whatToDo, wp::Icon::Exclamation);
}

} // namespace

void w_cc_main::sle_tm_modified()
{
    timerStart(0);
    // One code after the other, each scanned while the previous one's notice was up; the
    // loop serves them here rather than from inside the notice, so notices never nest.
    while (serveBarcodeInField()) { }
    // Keys typed after the last notice closed are the start of the next code: they stay.
    if (!sle_tm->changedByUser())
        sle_tm->setText("");
    sle_tm->setFocus();
    timerStart(kRefreshSeconds);
}

bool w_cc_main::serveBarcodeInField()
{
    const std::string scanned = sle_tm->text();
    // The field is emptied as its code is taken: what is typed from now on is the next one.
    sle_tm->setText("");
    const BarcodeServing serving = serveByBarcode(sqlca, scanned);
    switch (serving.outcome) {
    case BarcodeServing::Outcome::EmptyText:
        break;
    case BarcodeServing::Outcome::NotFound:
        wp::messageBox("系统信息", "未找到对应的点菜单!!!");
        break;
    case BarcodeServing::Outcome::Several:
        wp::messageBox("系统信息", "找到多个对应的点菜单,请在列表中双击登记!!!");
        break;
    case BarcodeServing::Outcome::Locked:
        showDatabaseBusy("出品未登记,请按回车键重试!!!");
        // The code stays for Enter to try again, selected so that a new scan replaces it.
        sle_tm->setTextAsTyped(scanned);
        break;
    case BarcodeServing::Outcome::Failed:
        showDatabaseError(serving.errorText);
        break;
    case BarcodeServing::Outcome::Served:
        wf_dw_find();
        return showNotice(serving.zwmc + " 出品登记成功!!!", *sle_tm);
    }
    return false;
}

void w_cc_main::dw_1_doubleclicked(long, const std::string&)
{
    timerStart(0);
    const long ll_row = dw_1->getRow();
    if (ll_row >= 1 && askAndMarkDishLine(ll_row)) {
        sle_tm_modified(); // a code scanned while the notice was up
        return;
    }
    sle_tm->setFocus();
    timerStart(kRefreshSeconds);
}

bool w_cc_main::askAndMarkDishLine(long ll_row)
{
    const DishLineKey line{
        dw_1->getItemString(ll_row, "cydh"), dw_1->getItemString(ll_row, "xh"), dw_1->getItemString(ll_row, "cpbm")};
    const std::string ls_zwmc = dw_1->getItemString(ll_row, "zwmc");
    gs_find.scode.clear();
    gs_find.sname = "需要进行登记出品吗?";
    gs_find.sfilter = "已出品";
    gs_find.wtitle = "未出品";
    w_yesno question;
    wp::openResponse(question);
    // The question's time-out answers "2"; nobody at the screen is no answer here, so an
    // unattended pass never takes a served mark back.
    if (question.timedOut())
        return false;
    ServedFlag flag;
    std::string notice;
    if (gs_find.scode == "1") {
        flag = ServedFlag::Served;
        notice = ls_zwmc + " 出品登记成功!!!";
    } else if (gs_find.scode == "2") {
        flag = ServedFlag::NotServed;
        notice = ls_zwmc + " 设置为未出品!!!";
    } else {
        return false;
    }
    const FlagChange change = setServedFlag(sqlca, line, flag);
    if (change.outcome == FlagChange::Outcome::Locked) {
        showDatabaseBusy("出品状态未修改,请稍后重试!!!");
        return false;
    }
    if (change.outcome == FlagChange::Outcome::Failed) {
        showDatabaseError(change.errorText);
        return false;
    }
    wf_dw_find();
    return showNotice(notice, *sle_tm);
}

} // namespace quillet
