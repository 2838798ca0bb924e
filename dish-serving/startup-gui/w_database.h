#pragma once

// The connection dialog of the first-run registration: the server, database, login
// and password that the registration proposes in `gs_find`, shown for the user to
// confirm or correct. Confirm (cb_f2, F2) hands the four values back trimmed with
// `scode` "1"; cancel (cb_esc, Esc) empties `scode`, the four values and `stable`;
// any other close leaves `scode` empty and the rest as given. It connects to nothing
// and checks nothing. Opened modally through wp::openResponse().

#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"
#include "window-platform/gui/Window.h"

namespace quillet {

class w_database : public wp::Window {
    Q_OBJECT
public:
    w_database();

    void open() override;
    void key(int virtualKey) override;

private:
    void setupEdits();
    void setupLabels();
    void setupButtons();
    void confirm();
    void cancel();

    wp::SingleLineEdit* sle_code = nullptr;
    wp::SingleLineEdit* sle_user = nullptr;
    wp::SingleLineEdit* sle_database = nullptr;
    wp::SingleLineEdit* sle_server = nullptr;
    wp::CommandButton* cb_esc = nullptr;
    wp::CommandButton* cb_f2 = nullptr;
};

} // namespace quillet
