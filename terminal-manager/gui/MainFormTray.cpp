#include "terminal-manager/gui/MainFormTray.h"

#include "terminal-manager/gui/HostChannel.h"
#include "terminal-manager/gui/LoginDialogService.h"
#include "terminal-manager/gui/TrayIconService.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace tavrin::gui {

MainFormTray::MainFormTray(QWidget& form, TrayIconService& tray, HostChannel& host, LoginDialogService* login)
    : m_form(form)
    , m_tray(tray)
    , m_host(host)
    , m_login(login)
{
    m_tray.setClickHandler([this] { RestoreFromTray(); });
    m_form.installEventFilter(this);
}

MainFormTray::~MainFormTray() { m_tray.setClickHandler({}); }

void MainFormTray::ShowTrayIcon()
{
    AddTrayIcon(m_record, m_host.ownWindow(), "Tavrin");
    m_tray.add(m_record);
}

void MainFormTray::MinimizeToTray()
{
    ShowTrayIcon();
    m_form.hide();
}

void MainFormTray::RestoreFromTray()
{
    showFromTray();
    // The form may have been minimized to the tray behind the dialog: whoever got in
    // gets the form.
    if (m_login && m_login->runModal())
        showFromTray();
}

void MainFormTray::showFromTray()
{
    m_form.setWindowState(m_form.windowState() & ~Qt::WindowMinimized);
    m_form.show();
    m_tray.remove(m_record);
}

void MainFormTray::RemoveTrayIcon() { m_tray.remove(m_record); }

bool MainFormTray::eventFilter(QObject* watched, QEvent* event)
{
    // A minimize from the task bar or the window menu hides into the notification
    // area as the form's own button does; the form's state is put back first, so a
    // later show brings up a normal window.
    if (watched == &m_form && event->type() == QEvent::WindowStateChange
        && (m_form.windowState() & Qt::WindowMinimized)) {
        QTimer::singleShot(0, this, [this] {
            m_form.setWindowState(m_form.windowState() & ~Qt::WindowMinimized);
            MinimizeToTray();
        });
    }
    return false;
}

} // namespace tavrin::gui
