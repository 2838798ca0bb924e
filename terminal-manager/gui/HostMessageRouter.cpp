#include "terminal-manager/gui/HostMessageRouter.h"

#include "terminal-manager/app/TrayIconRecord.h"
#include "terminal-manager/gui/HostChannel.h"
#include "terminal-manager/gui/LoginDialogService.h"
#include "terminal-manager/gui/MainFormTray.h"
#include "terminal-manager/gui/PollingControl.h"
#include "terminal-manager/relay/HostCommandRoute.h"
#include "terminal-manager/relay/HostNotifier.h"
#include "terminal-manager/relay/HostShortMessage.h"

#include <QTimer>

#include <utility>

namespace tavrin::gui {

HostMessageRouter::HostMessageRouter(Targets targets)
    : m_targets(std::move(targets))
{
}

std::int64_t HostMessageRouter::WindowMessage(std::uint32_t message, std::int64_t wParam, std::int64_t lParam)
{
    switch (message) {
    case WM_HOSTHELLO:
        WMHostHandle(wParam);
        break;
    case WM_HOSTCMD:
        WMHostCommand(wParam, lParam);
        break;
    case WM_TRAYICON:
        if (lParam == WM_LBUTTONDOWN)
            m_targets.tray.RestoreFromTray();
        break;
    case WM_SYSCOMMAND:
        if (wParam == SC_MINIMIZE)
            m_targets.tray.MinimizeToTray();
        break;
    case WM_CLOSE:
        // After the sender has its answer: closing ends the message loop.
        QTimer::singleShot(0, this, [this] { m_targets.close(); });
        break;
    default:
        break;
    }
    return 0;
}

void HostMessageRouter::WMHostHandle(std::int64_t wParam)
{
    m_targets.host.setHostWindow(wParam);
    if (wParam != 0) {
        std::int64_t own = m_targets.host.ownWindow();
        m_targets.host.postToHost(WM_HOSTCMD, own, own);
    }
}

void HostMessageRouter::WMHostCommand(std::int64_t wParam, std::int64_t lParam)
{
    if (m_targets.host.hostWindow() == 0) {
        m_targets.host.setHostWindow(lParam);
        return;
    }
    switch (routeHostCommand(lParam)) {
    case HostCommandRoute::ShortMessage:
        TakeHostShortMessage(m_targets.table);
        break;
    case HostCommandRoute::PortAnswer:
        toPollingThread({WM_HOSTCMD, wParam, lParam});
        break;
    case HostCommandRoute::MenuFiles:
        toPollingThread({WM_HOSTREPLY, wParam, lParam});
        break;
    case HostCommandRoute::LoginAnswer:
        loginAnswered();
        break;
    case HostCommandRoute::ShowDownloadPage:
        m_targets.showDownloadPage();
        break;
    case HostCommandRoute::Drop:
        break;
    }
}

void HostMessageRouter::toPollingThread(const ThreadMessage& message)
{
    if (PollingControl* thread = m_targets.polling ? m_targets.polling() : nullptr)
        thread->postThreadMessage(message);
}

void HostMessageRouter::loginAnswered()
{
    if (!m_targets.login)
        return;
    if (m_targets.login->isOpen())
        m_targets.login->loginAnswered();
    else
        m_targets.login->loginAnsweredWithoutDialog();
}

} // namespace tavrin::gui
