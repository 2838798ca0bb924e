#pragma once

// What an X server says about its windows, read over a connection of the test's own as a
// task bar or xprop reads it: the work area the window manager leaves free, where a
// window's inside and its frame are on the screen, its states, the window it belongs to
// and its title. Window ids are those of the program's own windows (QWidget::winId()).
//
// Which threads: the one that made it.

#include <QRect>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace testsupport {

class XWindowFacts {
public:
    explicit XWindowFacts(const std::string& display);
    ~XWindowFacts();
    XWindowFacts(const XWindowFacts&) = delete;
    XWindowFacts& operator=(const XWindowFacts&) = delete;

    bool connected() const { return m_connection != nullptr; }

    // Whether a window manager runs: the root names its check window, which names itself.
    bool windowManagerRuns() const;
    // The work area of the first desktop (_NET_WORKAREA), none when no window manager set it.
    std::optional<QRect> workArea() const;
    // The screen's size.
    QRect screen() const;

    // Whether the window is on the screen: mapped and, when a window manager runs,
    // managed by it (ICCCM's WM_STATE says so).
    bool shown(std::uint32_t window) const;
    // The window's inside, in screen coordinates.
    QRect clientRect(std::uint32_t window) const;
    // The window with whatever the window manager put around it: its ancestor just below
    // the root (the window itself when nothing was put around it).
    QRect frameRect(std::uint32_t window) const;
    // The names of the window's _NET_WM_STATE atoms.
    std::vector<std::string> states(std::uint32_t window) const;
    // WM_TRANSIENT_FOR: the window it belongs to, 0 for none.
    std::uint32_t transientFor(std::uint32_t window) const;
    // _NET_WM_NAME, the title a task bar shows.
    std::string title(std::uint32_t window) const;

private:
    std::uint32_t atom(const char* name) const;
    std::vector<std::uint32_t> cardinals(std::uint32_t window, const char* name, std::uint32_t type) const;
    std::uint32_t root() const;

    xcb_connection_t* m_connection = nullptr;
};

} // namespace testsupport
