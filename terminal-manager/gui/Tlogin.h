#pragma once

// The log-in dialog "请登录：": operator number and password, checked by the host
// program through HostLogin. It cannot be closed by Esc, Alt+F4 or the window's
// close, since a closed dialog would leave the main form shown unchecked: only an
// accepted log-in or "退出" ends it, or the end of the program (abandon()), which
// the dialog must not hold up. Main thread only.
//
// Its hidden button "改密码" (Bit_xg) checks the pair straight against 雇员 of
// tavrin's database on the main connection (CheckPassword; the password compared
// exactly with the stored hash) and then runs the password-change dialog
// Tlogin_mmxg0. The third wrong pair within one dialog ends the program.

#include "terminal-manager/db/Employees.h"
#include "terminal-manager/login/HostLogin.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QEventLoop;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::clock {
class Clock;
}

namespace tavrin::gui {

class HostChannel;
class MessageBoxService;

class Tlogin : public QDialog {
    Q_OBJECT
public:
    struct Services {
        HostChannel& host;
        MessageBoxService& boxes;
        platform::clock::Clock& clock;
        // After "退出" has closed the dialog: sends the main form back to the tray.
        std::function<void()> exitToTray;
        // Ends the whole program in order (the direct check's third failure).
        std::function<void()> endProgram = {};
    };

    // A dialog with an exchange of its own.
    explicit Tlogin(Services services, QWidget* parent = nullptr);
    // A dialog on the run's exchange with the host, which counts the answers the
    // host still owes to the requests of earlier dialogs.
    Tlogin(Services services, HostLogin& exchange, QWidget* parent = nullptr);
    ~Tlogin() override;

    // WM_LOGINREPLY: the host has answered.
    void WMLoginAnswer();
    void Bit_okClick();
    void Bit_exitClick();
    // The direct check against 雇员: when the pair is right, the employee becomes the
    // dialog's operator, whose password the change dialog changes.
    bool CheckPassword();
    // CheckPassword, then the password-change dialog.
    void Bit_xgClick();
    // Ends the dialog without a log-in because the program ends: a request that
    // waits counts as refused and no message follows.
    void abandon();

    void reject() override;

    // The employee who last passed CheckPassword in this dialog; empty before.
    const std::optional<db::Employee>& checkedOperator() const { return m_operator; }
    // The exchange with the host, its answer included.
    const HostLogin& hostLogin() const { return m_hostLogin; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static std::unique_ptr<HostLogin> exchangeWith(HostChannel& host, platform::clock::Clock& clock);
    Tlogin(Services services, std::unique_ptr<HostLogin> own, HostLogin* shared, QWidget* parent);
    void setupControls();
    void setupFields();
    void setupButtons();
    void placeControls(QGridLayout& layout);
    // The request to the host and the wait for its answer, the button disabled meanwhile.
    LoginResult askHost();
    void waitOnce(double deadlineMs);
    // The pair looked up in 雇员 on the main connection; none without one.
    std::optional<db::Employee> findOperator(const std::string& operatorText);
    void passwordRefused();
    void message(const char* utf8Text);

    Services m_services;
    std::unique_ptr<HostLogin> m_ownLogin;
    HostLogin& m_hostLogin;
    std::optional<db::Employee> m_operator;
    QEventLoop* m_wait = nullptr;
    bool m_leaving = false;
    int m_failedChecks = 0;
    QLineEdit* com_gh = nullptr;
    QLineEdit* pass = nullptr;
    QPushButton* Bit_ok = nullptr;
    QPushButton* Bit_exit = nullptr;
    QPushButton* Bit_xg = nullptr;
    QLabel* la_ts1 = nullptr;
    QLabel* la_ts2 = nullptr;
    QLabel* la_ts3 = nullptr;
};

} // namespace tavrin::gui
