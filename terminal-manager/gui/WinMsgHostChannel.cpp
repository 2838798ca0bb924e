#include "terminal-manager/gui/WinMsgHostChannel.h"

#include "terminal-manager/relay/WinMsgHostNotifier.h"

namespace tavrin::gui {

std::int64_t WinMsgHostChannel::hostWindow() const { return m_notifier.hostWindow(); }

void WinMsgHostChannel::setHostWindow(std::int64_t handle)
{
    // A value that is no window handle at all leaves the program without a host,
    // as 0 does.
    m_notifier.setHostWindow(
        platform::winmsg::isValidHandle(handle) ? static_cast<platform::winmsg::WindowHandle>(handle) : 0);
}

bool WinMsgHostChannel::postToHost(std::uint32_t message, std::int64_t wParam, std::int64_t lParam)
{
    if (m_notifier.hostWindow() == 0)
        return false;
    return m_notifier.post(message, wParam, lParam);
}

} // namespace tavrin::gui
