#pragma once

// Where a WM_HOSTCMD from the host goes, by its lParam. Pure rules, so the main
// form only acts on the route. Codes the host does not speak are dropped rather
// than forwarded to the polling thread, which would otherwise take any stray
// number for an answer of a port.

#include <cstdint>

namespace tavrin {

inline constexpr std::uint32_t WM_HOSTHELLO = 0x784;
inline constexpr std::uint32_t WM_LOGINREPLY = 0x503;
inline constexpr std::uint32_t WM_CLOSE = 0x10;

enum class HostCommandRoute {
    ShortMessage, // 0: a short message waits in TXT/DX.Txt
    PortAnswer, // 1..8: the answer file of that port digit is ready
    LoginAnswer, // 10: the host has answered a log-in
    MenuFiles, // 11: the menu files for a download are ready
    ShowDownloadPage, // 12
    Drop, // anything else
};

HostCommandRoute routeHostCommand(std::int64_t lParam);

} // namespace tavrin
