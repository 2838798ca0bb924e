#pragma once

// The pass window: the open dish lines of every open order on the right (dw_1) with the
// status line over them, and on the left one of three views chosen by the radio buttons:
// the room map (dw_00) or the open orders (dw_2), each above the lines of one order
// (dw_3), or the dishes sold out today (dw_4). The window refreshes everything through
// wf_dw_find, one second after opening and then every 30 seconds.
//
// The serving and drill-down handlers are separate member functions, so the window's
// serving and exit logic hangs on them without touching the view logic.

#include "window-platform/gui/Window.h"

#include <string>

namespace wp {
class CommandButton;
class DataWindow;
class DropDownListBox;
class GroupBox;
class RadioButton;
class SingleLineEdit;
class StaticText;
} // namespace wp

namespace quillet {

class w_cc_main : public wp::Window {
    Q_OBJECT
public:
    w_cc_main();
    ~w_cc_main() override;

    void open() override;
    void timer() override;

    // The one refresh of the window: re-reads the orders and dish lines, counts them,
    // applies the serving filter, rebuilds the chosen view and ends with an empty,
    // focused barcode field. A refresh asked for while one runs (from the nested loop of
    // an error box) does nothing.
    void wf_dw_find();

    // The events of the view buttons and filter lists.
    void rb_1_clicked();
    void rb_2_clicked();
    void rb_4_clicked();
    void ddlb_ft_selectionchanged();
    void ddlb_qw_selectionchanged();
    void ddlb_zt_selectionchanged();

    // Serving, drill-down and exit.
    virtual void dw_1_doubleclicked(long row, const std::string& column);
    virtual void dw_1_clicked(long row, const std::string& column);
    virtual void dw_2_doubleclicked(long row, const std::string& column);
    virtual void dw_2_clicked(long row, const std::string& column);
    virtual void dw_3_doubleclicked(long row, const std::string& column);
    virtual void dw_3_clicked(long row, const std::string& column);
    virtual void dw_4_doubleclicked(long row, const std::string& column);
    virtual void dw_4_clicked(long row, const std::string& column);
    virtual void dw_00_clicked(long row, const std::string& column);
    virtual void dw_00_doubleclicked(long row, const std::string& column);
    virtual void sle_tm_modified();
    virtual void cb_esc_clicked();

    // Instance variables.
    std::string is_ctbm;
    int ii_twsl = 0;
    int ii_op = 1;

protected:
    // What the refresh does with the barcode field at its end.
    enum class BarcodeField { Clear, KeepTyped };
    void refresh(BarcodeField barcode);
    // Shows the lists of the view `ii_op` chooses and hides the others.
    void showViewLists();
    void rebuildRoomMap();
    void fillAreaList();
    void styleControls();

    bool m_refreshing = false;

public:
    // Controls, in creation order.
    wp::DropDownListBox* ddlb_ft;
    wp::StaticText* st_6;
    wp::DataWindow* dw_0;
    wp::RadioButton* rb_4;
    wp::RadioButton* rb_2;
    wp::RadioButton* rb_1;
    wp::DropDownListBox* ddlb_qw;
    wp::StaticText* st_5;
    wp::StaticText* st_4;
    wp::StaticText* st_3;
    wp::SingleLineEdit* sle_tm;
    wp::StaticText* st_2;
    wp::StaticText* st_xx;
    wp::DropDownListBox* ddlb_zt;
    wp::StaticText* st_1;
    wp::CommandButton* cb_esc;
    wp::GroupBox* gb_1;
    wp::GroupBox* gb_2;
    wp::GroupBox* gb_3;
    wp::DataWindow* dw_5;
    wp::DataWindow* dw_1;
    wp::GroupBox* gb_4;
    wp::DataWindow* dw_3;
    wp::DataWindow* dw_00;
    wp::DataWindow* dw_4;
    wp::DataWindow* dw_2;

private:
    void setupRowHighlights();
    // A scan reaches the barcode field whichever control has the keyboard.
    void setupScanKeys();
    // Both true when a code was scanned into the barcode field while their notice was up.
    bool serveBarcodeInField();
    bool askAndMarkDishLine(long ll_row);
};

} // namespace quillet
