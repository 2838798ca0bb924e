#pragma once

// The main form's log-in dialog: each runModal() makes a new Tlogin in front of
// the form, runs it modally and destroys it; the host's answer reaches it only
// while it is open. Main thread only.

#include "terminal-manager/gui/LoginDialogService.h"
#include "terminal-manager/gui/Tlogin.h"

namespace tavrin::gui {

class TloginService final : public LoginDialogService {
public:
    TloginService(Tlogin::Services services, QWidget* parent)
        : m_services(std::move(services))
        , m_parent(parent)
    {
    }

    void runModal() override;
    bool isOpen() const override { return m_dialog != nullptr; }
    void loginAnswered() override;
    void close() override;

    // The open dialog, for tests; null while none is open.
    Tlogin* dialog() const { return m_dialog; }

private:
    Tlogin::Services m_services;
    QWidget* m_parent;
    Tlogin* m_dialog = nullptr;
};

} // namespace tavrin::gui
