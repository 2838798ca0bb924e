#include "platform/winmsg/qt/QtMessageWindow.h"

#include <QSocketNotifier>

namespace platform::winmsg {

std::unique_ptr<QtMessageWindow> QtMessageWindow::create(
    const MessageFolder& folder, const std::string& className, const std::string& title, Result* error)
{
    std::unique_ptr<Window> window = Window::create(folder, className, title, error);
    if (!window)
        return nullptr;
    return std::unique_ptr<QtMessageWindow>(new QtMessageWindow(std::move(window)));
}

QtMessageWindow::QtMessageWindow(std::unique_ptr<Window> window)
    : m_window(std::move(window))
    , m_notifier(new QSocketNotifier(m_window->fd(), QSocketNotifier::Read, this))
{
    m_window->setHandler([this](const ReceivedMessage& received) -> std::int64_t {
        if (!m_handler)
            return 0;
        return m_handler(received.message.message, received.message.wParam, received.message.lParam);
    });
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { m_window->dispatchPending(); });
}

QtMessageWindow::~QtMessageWindow() = default;

} // namespace platform::winmsg
