#pragma once

// The sold-out editor: the candidate list of this restaurant's dishes (narrowed by a
// category and a typed text) on the left, the sold-out list being edited on the right,
// and the hidden list as loaded at opening. Edits stay in the lists until F5 saves; the
// save writes one flag update per dish that changed, each committed at once, and closes
// the window. Esc, `cb_esc` and the close box leave without writing. When an update
// fails the window stays open with the operator's edits; the hidden list then holds
// what was loaded plus what the save wrote, so a retry writes only this operator's
// changes still missing and leaves other stations' changes of the meantime alone.
//
// Every list and every lookup is limited to the restaurant `is_ctbm` that the flag
// updates name, so each row shown is the row its update writes.

#include "window-platform/gui/Window.h"

#include <string>

namespace wp {
class CommandButton;
class DataWindow;
class DropDownListBox;
class GroupBox;
class SingleLineEdit;
class StaticText;
} // namespace wp

namespace quillet {

struct SoldOutUpdate;

class w_xt_gqxx : public wp::Window {
public:
    w_xt_gqxx();

    void open() override;
    void key(int virtualKey) override;

    void wf_dw_find();

    wp::DataWindow* dw_3;
    wp::SingleLineEdit* sle_bm;
    wp::StaticText* st_1;
    wp::DropDownListBox* ddlb_lb;
    wp::StaticText* st_12;
    wp::CommandButton* cb_esc;
    wp::CommandButton* cb_f5;
    wp::GroupBox* gb_1;
    wp::DataWindow* dw_2;
    wp::DataWindow* dw_1;

    std::string is_ctbm;
    std::string is_bzj;
    std::string is_hyj;
    std::string is_kkj;
    std::string is_gsj;

private:
    void setupControls();
    void setupHandlers();
    void readPriceLabels();
    void fillCategories();
    void limitSoldOutListsToRestaurant();
    void us_key(wp::DataWindow& list, int virtualKey);
    void sle_bm_modified();
    void dw_1_doubleclicked();
    void dw_2_doubleclicked();
    void addToSoldOut(const std::string& bmbh, const std::string& cpbm, const std::string& cpbh,
        const std::string& zwmc, double xsdj);
    void cb_f5_clicked();
    void keepAsSaved(const SoldOutUpdate& update);
};

} // namespace quillet
