#pragma once

// The main form's place in the notification area: the program's one icon record,
// hiding the form into the area (the icon added), showing it from there (the icon
// removed, the log-in run in front of the form), and a minimize from the task bar
// taken as a hide into the area. The form starts hidden with the icon; the log-in
// decides what follows a click on it.
//
// Main thread only: the icon's click and the form's window-state change arrive
// there, and so do the window messages that hide or show the form.

#include "terminal-manager/app/TrayIconRecord.h"

#include <QObject>

class QEvent;
class QWidget;

namespace tavrin::gui {

class HostChannel;
class LoginDialogService;
class TrayIconService;

class MainFormTray final : public QObject {
    Q_OBJECT
public:
    // The icon's owner window is the form's own window as the host channel names it.
    MainFormTray(QWidget& form, TrayIconService& tray, HostChannel& host, LoginDialogService* login);
    // The icon outlives the form: a click after this goes nowhere.
    ~MainFormTray() override;

    void ShowTrayIcon();
    void MinimizeToTray();
    // Shows the form, removes the icon and runs the log-in in front of the form.
    void RestoreFromTray();
    void RemoveTrayIcon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFromTray();

    QWidget& m_form;
    TrayIconService& m_tray;
    HostChannel& m_host;
    LoginDialogService* m_login;
    TrayIconRecord m_record;
};

} // namespace tavrin::gui
