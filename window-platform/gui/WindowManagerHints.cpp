#include "window-platform/gui/WindowManagerHints.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace wp {
namespace {

// A window manager that is busy at start-up answers in a few milliseconds; past this the
// window is laid out without a frame rather than keep the program waiting.
constexpr std::chrono::milliseconds kFrameAnswerWait{2000};
constexpr std::chrono::milliseconds kFrameAnswerPoll{2};

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

xcb_connection_t* xConnection()
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a window's property, empty when it is missing or of another type.
std::vector<std::uint32_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const ReplyPtr<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

// A running window manager names its check window on the root, and the check window
// names itself; a name left behind by one that has ended names no such window.
bool windowManagerSupports(xcb_connection_t* connection, xcb_window_t root, const char* feature)
{
    const std::vector<std::uint32_t> check
        = property(connection, root, atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.size() != 1
        || property(connection, check[0], atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW) != check)
        return false;
    const xcb_atom_t wanted = atom(connection, feature);
    for (std::uint32_t supported : property(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM)) {
        if (supported == wanted)
            return true;
    }
    return false;
}

void askForFrame(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
{
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
}

// Where the window's inside is on the screen, as the X server has it.
std::optional<QPoint> placeOnServer(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_window_t root = rootOf(connection, window);
    const ReplyPtr<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!reply)
        return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
}

class PlacementCheck : public QObject {
public:
    explicit PlacementCheck(QWidget& window)
        : QObject(&window)
        , m_window(window)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show) {
            m_pending = true;
            if (QWindow* handle = m_window.windowHandle(); handle && handle != m_handle) {
                m_handle = handle;
                handle->installEventFilter(this);
            }
        } else if (watched == m_handle && event->type() == QEvent::Expose && m_pending && m_handle->isExposed()) {
            // Exposed, the window is mapped and managed, and the window manager's report
            // of the mapping has come before.
            m_pending = false;
            check();
        }
        return false;
    }

private:
    void check()
    {
        xcb_connection_t* connection = xConnection();
        if (!connection)
            return;
        const std::optional<QPoint> actual = placeOnServer(connection, static_cast<xcb_window_t>(m_window.winId()));
        if (actual && *actual != m_window.geometry().topLeft())
            m_window.setGeometry(QRect(*actual, m_window.size()));
    }

    QWidget& m_window;
    QPointer<QWindow> m_handle;
    bool m_pending = false;
};

} // namespace

std::optional<FrameMargins> requestedFrame(QWidget& window)
{
    xcb_connection_t* connection = xConnection();
    if (!connection)
        return std::nullopt;
    const auto handle = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = rootOf(connection, handle);
    if (root == XCB_WINDOW_NONE || !windowManagerSupports(connection, root, "_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    xcb_delete_property(connection, handle, extents);
    askForFrame(connection, root, handle);
    // The answer is a property the window manager sets on the window; its event would go
    // to Qt's queue, so the property itself is read until it is there.
    const auto deadline = std::chrono::steady_clock::now() + kFrameAnswerWait;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::uint32_t> sides = property(connection, handle, extents, XCB_ATOM_CARDINAL);
        if (sides.size() == 4)
            return FrameMargins{static_cast<int>(sides[0]), static_cast<int>(sides[2]), static_cast<int>(sides[1]),
                static_cast<int>(sides[3])};
        std::this_thread::sleep_for(kFrameAnswerPoll);
    }
    return std::nullopt;
}

QWidget* dialogOwner(QWidget* active)
{
    if (active)
        return active;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowType() == Qt::Window)
            return top;
    }
    return nullptr;
}

void makeDialogOf(QWidget& window, QWidget* opener)
{
    // A dialog type is what makes Qt name the opener to the window manager
    // (WM_TRANSIENT_FOR); the hints of the frame stay as the window has them.
    window.setWindowFlags((window.windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    window.winId();
    if (opener && opener->window()->windowHandle())
        window.windowHandle()->setTransientParent(opener->window()->windowHandle());
    keepOffTaskBar(window);
}

void keepPlacementTrue(QWidget& window) { window.installEventFilter(new PlacementCheck(window)); }

void keepOffTaskBar(QWidget& window)
{
    xcb_connection_t* connection = xConnection();
    if (!connection)
        return;
    const auto handle = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    // Qt adds its own states to these when it maps the window.
    std::vector<std::uint32_t> states = property(connection, handle, state, XCB_ATOM_ATOM);
    if (std::find(states.begin(), states.end(), skip) != states.end())
        return;
    states.push_back(skip);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, handle, state, XCB_ATOM_ATOM, 32,
        static_cast<std::uint32_t>(states.size()), states.data());
    xcb_flush(connection);
}

} // namespace wp
