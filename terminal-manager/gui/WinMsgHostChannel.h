#pragma once

// HostChannel over the window-message layer: the host's handle lives in the
// relay's notifier, which the polling thread posts through as well.

#include "terminal-manager/gui/HostChannel.h"

namespace tavrin {
class WinMsgHostNotifier;
}

namespace tavrin::gui {

class WinMsgHostChannel final : public HostChannel {
public:
    WinMsgHostChannel(WinMsgHostNotifier& notifier, std::int64_t ownWindow)
        : m_notifier(notifier)
        , m_ownWindow(ownWindow)
    {
    }

    std::int64_t hostWindow() const override;
    void setHostWindow(std::int64_t handle) override;
    std::int64_t ownWindow() const override { return m_ownWindow; }
    bool postToHost(std::uint32_t message, std::int64_t wParam, std::int64_t lParam) override;

private:
    WinMsgHostNotifier& m_notifier;
    std::int64_t m_ownWindow;
};

} // namespace tavrin::gui
