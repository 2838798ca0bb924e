#pragma once

// The window messages to the main form's window and where each goes: the host's
// hello and its commands (by the command's code: the short message queued, a port's
// answer and the menu files handed to the polling thread, the log-in answer to the
// dialog, the download page shown), the notification area's click, the minimize
// command and the close. Nothing here draws: what shows goes through the form and
// its place in the notification area.
//
// Main thread only: the message window hands every message over there. The polling
// thread hears of the host's answers through its own queue, never from here directly.

#include <QObject>

#include <cstdint>
#include <functional>

namespace tavrin {
class TerminalTable;
struct ThreadMessage;
} // namespace tavrin

namespace tavrin::gui {

class HostChannel;
class LoginDialogService;
class MainFormTray;
class PollingControl;

inline constexpr std::uint32_t WM_SYSCOMMAND = 0x112;
inline constexpr std::int64_t SC_MINIMIZE = 0xF020;
inline constexpr std::int64_t WM_LBUTTONDOWN = 0x201;

class HostMessageRouter final : public QObject {
    Q_OBJECT
public:
    struct Targets {
        HostChannel& host;
        // Where the host's short messages are queued for their terminals.
        TerminalTable& table;
        MainFormTray& tray;
        LoginDialogService* login = nullptr;
        // The polling thread while the form holds one; null before the set-up made
        // it and after it was stopped, when the host's answers have nobody to go to.
        std::function<PollingControl*()> polling;
        std::function<void()> showDownloadPage;
        std::function<void()> close;
    };

    explicit HostMessageRouter(Targets targets);

    // A message to the form's window; the result answers a sent one.
    std::int64_t WindowMessage(std::uint32_t message, std::int64_t wParam, std::int64_t lParam);
    void WMHostHandle(std::int64_t wParam);
    void WMHostCommand(std::int64_t wParam, std::int64_t lParam);

private:
    void toPollingThread(const ThreadMessage& message);
    void loginAnswered();

    Targets m_targets;
};

} // namespace tavrin::gui
