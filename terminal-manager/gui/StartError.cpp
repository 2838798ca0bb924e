#include "terminal-manager/gui/StartError.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/gui/RunningCopy.h"

#include <cstdio>

namespace tavrin::gui {

void ShowStartError(MessageBoxService& boxes, const std::string& className, const std::string& message)
{
    std::fprintf(stderr, "tavrin: %s: %s\n", className.c_str(), platform::text::gbkToUtf8(message).c_str());
    boxes.show({MessageBoxIcon::Error, kApplicationTitle, className + ": " + message});
}

} // namespace tavrin::gui
