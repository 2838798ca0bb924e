#pragma once

// Only one tavrin runs for a user: a second copy finds the first by its
// application window (class "TApplication", compared without regard to case, and
// title "Tavrin") and asks it to come to the front with a message of its own.

#include "platform/winmsg/MessageFolder.h"

#include <cstdint>

namespace tavrin::gui {

inline constexpr const char* kApplicationClass = "TApplication";
inline constexpr const char* kMainFormClass = "TMainFrm";
inline constexpr const char* kApplicationTitle = "Tavrin";
// WM_APP + 0x71: restore and bring to the front; answered with 1.
inline constexpr std::uint32_t WM_TAVRIN_BRINGTOFRONT = 0x8071;

// The running copy's application window, or 0.
platform::winmsg::WindowHandle findRunningCopy(const platform::winmsg::MessageFolder& folder);

// Sends the bring-to-front message; true when the running copy answered it.
bool bringRunningCopyToFront(const platform::winmsg::MessageFolder& folder, platform::winmsg::WindowHandle window);

} // namespace tavrin::gui
