#include "terminal-manager/gui/RunningCopy.h"

#include "platform/text/Gbk.h"
#include "platform/winmsg/Messaging.h"

namespace tavrin::gui {

platform::winmsg::WindowHandle findRunningCopy(const platform::winmsg::MessageFolder& folder)
{
    for (const platform::winmsg::WindowInfo& info : platform::winmsg::listWindows(folder)) {
        if (platform::text::equalsIgnoringAsciiCase(info.className, kApplicationClass)
            && info.title == kApplicationTitle)
            return info.handle;
    }
    return platform::winmsg::NoWindow;
}

bool bringRunningCopyToFront(const platform::winmsg::MessageFolder& folder, platform::winmsg::WindowHandle window)
{
    platform::winmsg::SendResult sent
        = platform::winmsg::sendMessage(folder, window, {WM_TAVRIN_BRINGTOFRONT, 0, 0}, 2000);
    return sent.result.isOk() && sent.value == 1;
}

} // namespace tavrin::gui
