#include "terminal-manager/gui/QtTrayIconService.h"

#include "terminal-manager/gui/GbkText.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>

#include <cstdio>

namespace tavrin::gui {

QtTrayIconService::QtTrayIconService()
    : m_icon(std::make_unique<QSystemTrayIcon>())
{
    m_icon->setIcon(QApplication::windowIcon().isNull() ? QApplication::style()->standardIcon(QStyle::SP_ComputerIcon)
                                                        : QApplication::windowIcon());
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && m_clicked)
            m_clicked();
    });
}

QtTrayIconService::~QtTrayIconService() = default;

void QtTrayIconService::add(const TrayIconRecord& record)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable() && !m_warned) {
        m_warned = true;
        std::fputs("tavrin: this desktop has no notification area; the icon is not shown\n", stderr);
    }
    m_icon->setToolTip(fromGbk(record.tip));
    m_icon->show();
}

void QtTrayIconService::remove(const TrayIconRecord&) { m_icon->hide(); }

bool QtTrayIconService::shown() const { return m_icon->isVisible(); }

void QtTrayIconService::setClickHandler(std::function<void()> handler) { m_clicked = std::move(handler); }

} // namespace tavrin::gui
