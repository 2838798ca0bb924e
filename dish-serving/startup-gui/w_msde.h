#pragma once

// The engine download window: shown by the first-run registration when the database
// engine is missing and no installer lies in the working directory. F2 (cb_f2) opens
// the download address in the browser when the installer is not there yet, keeping
// the working directory whatever the browser does to it, and starts the installer
// once it is there; F6 (cb_f6) opens the demonstration page; Esc (cb_esc) closes the
// window. Both addresses lie on the ProductSite setting. Opened modally through
// wp::openResponse(); it passes nothing back.

#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"
#include "window-platform/gui/Window.h"

#include <string>

namespace quillet {

class w_msde : public wp::Window {
    Q_OBJECT
public:
    w_msde();

    void open() override;
    void key(int virtualKey) override;

private:
    void setupTexts();
    void setupButtons();
    void downloadOrInstall();
    void demonstrate();

    std::string m_site;
    wp::CommandButton* cb_f6 = nullptr;
    wp::SingleLineEdit* sle_msde = nullptr;
    wp::CommandButton* cb_esc = nullptr;
    wp::CommandButton* cb_f2 = nullptr;
};

} // namespace quillet
