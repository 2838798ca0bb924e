#include "database-tool/gui/ormsby.h"

#include "platform/l10n/QtTranslations.h"

#include <QCoreApplication>

namespace ormsby {

void Application::create()
{
    QCoreApplication::setApplicationName(QStringLiteral("ormsby"));
    // The boxes' buttons and the file dialogs in Chinese, like the tool's own texts.
    platform::l10n::installQtTranslations();
    m_sqlca = std::make_unique<wp::Transaction>();
}

void Application::open(const std::string& /*commandline*/)
{
    m_main = std::make_unique<w_main>();
    m_main->openWindow();
}

void Application::destroy()
{
    m_main.reset();
    m_sqlca.reset();
}

} // namespace ormsby
