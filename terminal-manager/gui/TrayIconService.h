#pragma once

// The notification-area icon as the main form uses it: add it from the program's
// icon record, remove it, and hear of a left click on it. The real one sits on
// QSystemTrayIcon; tests put a fake here that can click.

#include "terminal-manager/app/TrayIconRecord.h"

#include <functional>

namespace tavrin::gui {

class TrayIconService {
public:
    virtual ~TrayIconService() = default;
    // Adding an icon that shows already keeps the one icon.
    virtual void add(const TrayIconRecord& record) = 0;
    virtual void remove(const TrayIconRecord& record) = 0;
    virtual bool shown() const = 0;
    // Called on the main thread for a left-button press on the icon.
    virtual void setClickHandler(std::function<void()> handler) = 0;
};

} // namespace tavrin::gui
