#pragma once

// The operator password prompt the pass window opens before the program closes. Enter
// looks the typed password up in `xt_yhzl` and closes with the operator's number and name
// in `gs_find.scode` / `gs_find.sname`; a wrong password is refused with a box and the
// prompt stays; Esc closes with both empty. The typed text goes nowhere but into the
// bound lookup.

#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/Window.h"

namespace wp {
class GroupBox;
class SingleLineEdit;
class StaticText;
} // namespace wp

namespace quillet {

class w_cc_xfmm : public wp::Window {
public:
    w_cc_xfmm();

    void open() override;
    void key(int virtualKey) override;

    wp::StaticText* st_2;
    wp::SingleLineEdit* sle_1;
    wp::StaticText* st_1;
    wp::GroupBox* gb_2;

private:
    void checkPassword();
    void refuse(const std::string& title, const std::string& text, wp::Icon icon);
    void sle_1_modified();
};

} // namespace quillet
