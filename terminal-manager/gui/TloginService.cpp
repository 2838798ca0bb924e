#include "terminal-manager/gui/TloginService.h"

#include "terminal-manager/gui/HostChannel.h"
#include "terminal-manager/relay/HostNotifier.h"

#include <memory>

namespace tavrin::gui {

TloginService::TloginService(Tlogin::Services services, QWidget* parent)
    : m_services(std::move(services))
    , m_parent(parent)
    , m_hostLogin(m_services.clock, [this] { return m_services.host.postToHost(WM_HOSTCMD, 0, kLoginRequestCode); })
{
}

bool TloginService::runModal()
{
    if (m_dialog)
        return false;
    auto dialog = std::make_unique<Tlogin>(m_services, m_hostLogin, m_parent);
    m_dialog = dialog.get();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    m_dialog = nullptr;
    return accepted;
}

void TloginService::close()
{
    if (m_dialog)
        m_dialog->abandon();
}

void TloginService::loginAnswered()
{
    if (m_dialog)
        m_dialog->WMLoginAnswer();
}

} // namespace tavrin::gui
