#include "database-tool/gui/ormsby.h"

#include <QCoreApplication>

namespace ormsby {

void Application::create()
{
    QCoreApplication::setApplicationName(QStringLiteral("ormsby"));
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
