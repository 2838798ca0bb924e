#include "terminal-manager/app/TrayIconRecord.h"

#include "platform/text/Gbk.h"

namespace tavrin {

void AddTrayIcon(TrayIconRecord& record, std::int64_t ownerWindow, std::string_view tip)
{
    record.ownerWindow = ownerWindow;
    record.iconId = 0;
    record.callbackMessage = WM_TRAYICON;
    // The tip field holds 64 bytes with its closing zero.
    record.tip = platform::text::cutAtCharacter(tip, kTrayTipBytes);
}

} // namespace tavrin
