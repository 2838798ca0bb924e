#pragma once

// The log-in dialog as the main form reaches it: a click on the notification-area
// icon shows the form and runs the dialog modally; the host's log-in answer (code
// 10) is handed to the dialog while one is open, and counted by the run's exchange
// with the host while none is. The dialog itself is its own unit.

namespace tavrin::gui {

class LoginDialogService {
public:
    virtual ~LoginDialogService() = default;
    // Runs the dialog modally in front of the form; returns when it has closed, true
    // when the host accepted the operator.
    virtual bool runModal() = 0;
    virtual bool isOpen() const = 0;
    // WM_LOGINREPLY to the open dialog.
    virtual void loginAnswered() = 0;
    // The host's log-in answer while no dialog is open: a request of a closed dialog
    // that went unanswered in its time has its answer now.
    virtual void loginAnsweredWithoutDialog() { }
    // The program is ending: an open dialog ends without a log-in, a waiting request
    // included, and shows nothing more.
    virtual void close() { }
};

} // namespace tavrin::gui
