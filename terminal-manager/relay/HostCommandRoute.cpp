#include "terminal-manager/relay/HostCommandRoute.h"

namespace tavrin {

HostCommandRoute routeHostCommand(std::int64_t lParam)
{
    if (lParam == 0)
        return HostCommandRoute::ShortMessage;
    if (lParam >= 1 && lParam <= 8)
        return HostCommandRoute::PortAnswer;
    switch (lParam) {
    case 10:
        return HostCommandRoute::LoginAnswer;
    case 11:
        return HostCommandRoute::MenuFiles;
    case 12:
        return HostCommandRoute::ShowDownloadPage;
    default:
        return HostCommandRoute::Drop;
    }
}

} // namespace tavrin
