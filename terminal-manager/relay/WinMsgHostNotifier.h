#pragma once

// Posts the relay's notices to the host's main window through the window-message
// layer. The host's handle comes from the command line and is replaced when the
// host greets again with a new window (WM_HOSTHELLO), so it is held atomically:
// the main thread sets it, the polling thread posts.

#include <atomic>
#include <optional>

#include "platform/winmsg/Datagram.h"
#include "platform/winmsg/MessageFolder.h"
#include "terminal-manager/relay/HostNotifier.h"

namespace tavrin {

class WinMsgHostNotifier final : public HostNotifier {
public:
    WinMsgHostNotifier(platform::winmsg::MessageFolder folder, platform::winmsg::WindowHandle hostWindow);

    void setHostWindow(platform::winmsg::WindowHandle hostWindow) { m_hostWindow = hostWindow; }
    platform::winmsg::WindowHandle hostWindow() const { return m_hostWindow; }

    // A failed post is recorded in the assertion log with the layer's message.
    bool post(std::uint32_t message, std::int64_t wParam, std::int64_t lParam) override;

private:
    platform::winmsg::MessageFolder m_folder;
    std::atomic<platform::winmsg::WindowHandle> m_hostWindow;
};

} // namespace tavrin
