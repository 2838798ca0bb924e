#pragma once

// The log-in dialog as the main form reaches it: a click on the notification-area
// icon shows the form and runs the dialog modally; the host's log-in answer (code
// 10) is handed to the dialog while one is open. The dialog itself is its own unit.

namespace tavrin::gui {

class LoginDialogService {
public:
    virtual ~LoginDialogService() = default;
    // Runs the dialog modally in front of the form; returns when it has closed.
    virtual void runModal() = 0;
    virtual bool isOpen() const = 0;
    // WM_LOGINREPLY to the open dialog.
    virtual void loginAnswered() = 0;
    // The program is ending: an open dialog ends without a log-in, a waiting request
    // included, and shows nothing more.
    virtual void close() { }
};

} // namespace tavrin::gui
