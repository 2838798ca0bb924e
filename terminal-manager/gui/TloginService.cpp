#include "terminal-manager/gui/TloginService.h"

#include <memory>

namespace tavrin::gui {

void TloginService::runModal()
{
    if (m_dialog)
        return;
    auto dialog = std::make_unique<Tlogin>(m_services, m_parent);
    m_dialog = dialog.get();
    dialog->exec();
    m_dialog = nullptr;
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
