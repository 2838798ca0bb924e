#pragma once

// The icon on QSystemTrayIcon. A desktop without a notification area is told once
// on standard error; the program then runs on, reachable through the host's
// messages only.

#include "terminal-manager/gui/TrayIconService.h"

#include <memory>

class QSystemTrayIcon;

namespace tavrin::gui {

class QtTrayIconService final : public TrayIconService {
public:
    QtTrayIconService();
    ~QtTrayIconService() override;

    void add(const TrayIconRecord& record) override;
    void remove(const TrayIconRecord& record) override;
    bool shown() const override;
    void setClickHandler(std::function<void()> handler) override;

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::function<void()> m_clicked;
    bool m_warned = false;
};

} // namespace tavrin::gui
