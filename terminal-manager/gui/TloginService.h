#pragma once

// The main form's log-in dialog: each runModal() makes a new Tlogin in front of
// the form, runs it modally and destroys it; the host's answer reaches it only
// while it is open. The exchange with the host is the service's, one for the run,
// so that an answer to an earlier dialog's request is never taken for a later
// one's. Main thread only.

#include "terminal-manager/gui/LoginDialogService.h"
#include "terminal-manager/gui/Tlogin.h"
#include "terminal-manager/login/HostLogin.h"

namespace tavrin::gui {

class TloginService final : public LoginDialogService {
public:
    TloginService(Tlogin::Services services, QWidget* parent);

    bool runModal() override;
    bool isOpen() const override { return m_dialog != nullptr; }
    void loginAnswered() override;
    void loginAnsweredWithoutDialog() override { m_hostLogin.answerArrived(); }
    void close() override;

    // The open dialog, for tests; null while none is open.
    Tlogin* dialog() const { return m_dialog; }

private:
    Tlogin::Services m_services;
    QWidget* m_parent;
    HostLogin m_hostLogin;
    Tlogin* m_dialog = nullptr;
};

} // namespace tavrin::gui
