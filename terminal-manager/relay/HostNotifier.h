#pragma once

// How the relay tells the host program that something is ready: a window message
// posted to the host's main window. The real one goes through the window-message
// layer (WinMsgHostNotifier); tests record the posts and may answer them.

#include <cstdint>

namespace tavrin {

// The host's main-window message, both ways; lParam says what it is about.
inline constexpr std::uint32_t WM_HOSTCMD = 0x500;
// The polling thread's notice that the menu files for a download are ready.
inline constexpr std::uint32_t WM_HOSTREPLY = 0x501;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
// lParam of WM_HOSTCMD asking the host for fresh menu files, and of its answer.
inline constexpr std::int64_t kMenuFilesCode = 11;

class HostNotifier {
public:
    virtual ~HostNotifier() = default;
    // False when the message could not be delivered (no host window, say).
    virtual bool post(std::uint32_t message, std::int64_t wParam, std::int64_t lParam) = 0;
};

} // namespace tavrin
