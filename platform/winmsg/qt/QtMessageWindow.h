#pragma once

// A window of the window-message layer on a Qt event loop: its socket is watched by
// a QSocketNotifier and its messages are handed, in order, to the handler on the
// thread that owns the object (the program's main thread). A sent message is
// answered with the handler's result once the handler has returned. Qt Core only,
// so tavrin and quillet share it.

#include "platform/winmsg/Window.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace platform::winmsg {

class QtMessageWindow final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<std::int64_t(std::uint32_t message, std::int64_t wParam, std::int64_t lParam)>;

    // Nothing when the window could not be created (the reason in error).
    static std::unique_ptr<QtMessageWindow> create(
        const MessageFolder& folder, const std::string& className, const std::string& title, Result* error = nullptr);
    ~QtMessageWindow() override;

    WindowHandle handle() const { return m_window->handle(); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

private:
    explicit QtMessageWindow(std::unique_ptr<Window> window);

    std::unique_ptr<Window> m_window;
    QSocketNotifier* m_notifier;
    Handler m_handler;
};

} // namespace platform::winmsg
