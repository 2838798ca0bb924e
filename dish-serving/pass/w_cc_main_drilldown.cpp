// Drill-down into one order, the sold-out editor, the row highlight and the exit of the
// pass window. Only the sold-out editor touches the refresh timer.

#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/pass/w_cc_xfmm.h"
#include "dish-serving/pass/w_xt_gqxx.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/Events.h"

namespace quillet {

namespace {

constexpr double kRefreshSeconds = 30;

// Of two open orders on one table the older number is shown.
const char* const kOpenOrderOfTable = "SELECT cydh FROM cy_ctxf WHERE ctbm = ? AND th = ? AND jzbz = '0' ORDER BY cydh";

} // namespace

void w_cc_main::setupRowHighlights()
{
    for (wp::DataWindow* list : {dw_1, dw_2, dw_3, dw_4}) {
        list->setRowFocusChangedHandler([list](long currentrow) {
            if (list->rowCount() < 1)
                return;
            list->setRow(currentrow);
            list->selectRow(0, false);
            list->selectRow(currentrow, true);
        });
    }
}

void w_cc_main::dw_00_clicked(long, const std::string&)
{
    // Run after the click has made the cell current: a single click drills down too.
    wp::postEvent(*dw_00, [this] { dw_00_doubleclicked(0, ""); });
}

void w_cc_main::dw_00_doubleclicked(long, const std::string&)
{
    const long ll_row = dw_00->getRow();
    const std::string ls_col = dw_00->getColumnName();
    if (ll_row < 1)
        return;
    const std::string ls_fj = "f" + wp::mid(ls_col, 2, 2);
    const std::string ls_fh = dw_00->getItemString(ll_row, ls_fj);
    // An empty cell has no room number; an empty number would find a take-away order.
    if (wp::trim(ls_fh).empty())
        return;
    std::string ls_xfdh;
    sqlca.selectInto(kOpenOrderOfTable, {is_ctbm, ls_fh}, {&ls_xfdh});
    if (ls_xfdh.empty())
        return;
    if (dw_3->retrieve({ls_xfdh}) > 0) {
        dw_2->hide();
        dw_4->hide();
    }
}

void w_cc_main::dw_2_doubleclicked(long, const std::string&)
{
    const long ll_row = dw_2->getRow();
    if (ll_row < 1)
        return;
    const std::string ls_xfdh = dw_2->getItemString(ll_row, "cydh");
    if (ls_xfdh.empty())
        return;
    if (dw_3->retrieve({ls_xfdh}) > 0) {
        dw_00->hide();
        dw_4->hide();
    }
}

void w_cc_main::dw_4_doubleclicked(long, const std::string&)
{
    timerStart(0);
    w_xt_gqxx editor;
    wp::openResponse(editor);
    wf_dw_find();
    timerStart(kRefreshSeconds);
}

void w_cc_main::cb_esc_clicked()
{
    gs_find.scode.clear();
    w_cc_xfmm prompt;
    wp::openResponse(prompt);
    if (!gs_find.scode.empty())
        close();
}

} // namespace quillet
