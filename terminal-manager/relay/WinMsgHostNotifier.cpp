#include "terminal-manager/relay/WinMsgHostNotifier.h"

#include "platform/winmsg/Messaging.h"
#include "terminal-manager/link/AssertLog.h"

namespace tavrin {

namespace {
constexpr int kPostFailedLocation = 31;
}

WinMsgHostNotifier::WinMsgHostNotifier(
    platform::winmsg::MessageFolder folder, platform::winmsg::WindowHandle hostWindow)
    : m_folder(std::move(folder))
    , m_hostWindow(hostWindow)
{
}

bool WinMsgHostNotifier::post(std::uint32_t message, std::int64_t wParam, std::int64_t lParam)
{
    platform::winmsg::Result result = platform::winmsg::postMessage(m_folder, m_hostWindow, {message, wParam, lParam});
    if (!result)
        AssertLog("post to the host window failed: " + result.message(), "U_TransTxt", kPostFailedLocation);
    return result.isOk();
}

} // namespace tavrin
