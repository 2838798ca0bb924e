#pragma once

// The main form's side of the host's window: `HostWnd` (the host's handle, 0 while
// there is none), the form's own handle, and posting to the host. The real one is
// the window-message layer; tests record the posts.

#include <cstdint>

namespace tavrin::gui {

class HostChannel {
public:
    virtual ~HostChannel() = default;
    virtual std::int64_t hostWindow() const = 0;
    virtual void setHostWindow(std::int64_t handle) = 0;
    virtual std::int64_t ownWindow() const = 0;
    // Nothing is posted while there is no host window; false then or on failure.
    virtual bool postToHost(std::uint32_t message, std::int64_t wParam, std::int64_t lParam) = 0;
};

} // namespace tavrin::gui
