#pragma once

// The notification-area icon as the program describes it. Showing it is the
// GUI's business; the caller keeps the record, since removing the icon later
// takes the same record.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

inline constexpr std::uint32_t WM_TRAYICON = 0x401;
inline constexpr std::size_t kTrayTipBytes = 63;

struct TrayIconRecord {
    std::int64_t ownerWindow = 0;
    std::uint32_t iconId = 0;
    std::uint32_t callbackMessage = WM_TRAYICON;
    std::string tip; // GBK, at most 63 bytes, cut at a character boundary
};

// Fills the record for the owner window with the tip text.
void AddTrayIcon(TrayIconRecord& record, std::int64_t ownerWindow, std::string_view tip);

} // namespace tavrin
