#pragma once

// A window that receives messages: it owns a handle, the bound socket
// `<handle>.sock` and the description `<handle>.win` in the message folder, and
// removes both when it is destroyed. Messages are taken on the thread that calls
// dispatchPending() (the program's main thread), in the order they arrived; a GUI
// program watches fd() for input (a QSocketNotifier) and calls dispatchPending(),
// a program without an event loop calls processMessages() with a deadline.
//
// A datagram from another user id, without credentials, or not of the message
// layout is dropped unseen. A sent message is answered with the handler's result
// once the handler has returned.
//
// Not for talking: posting and sending are the free functions of Messaging.h,
// which need no window of their own.

#include "platform/winmsg/Datagram.h"
#include "platform/winmsg/MessageFolder.h"
#include "platform/winmsg/Result.h"
#include "platform/winmsg/UnixSocket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::winmsg {

struct ReceivedMessage {
    Message message;
    Kind kind = Kind::Posted;
    pid_t senderPid = 0;
};

class Window {
public:
    using Handler = std::function<std::int64_t(const ReceivedMessage&)>;

    // Picks a free handle, binds its socket and writes its description.
    static std::unique_ptr<Window> create(
        const MessageFolder& folder, const std::string& className, const std::string& title, Result* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowHandle handle() const { return m_handle; }
    const std::string& className() const { return m_className; }
    const std::string& title() const { return m_title; }

    // Rewrites the description, so that find sees the new title.
    Result setTitle(const std::string& title);

    // The handler runs for every accepted message; its result answers a sent one.
    // Without a handler a message is accepted and a sent one answered with 0.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Readable when a datagram waits.
    int fd() const { return m_socket.fd(); }

    // Delivers every waiting message in order; returns how many were delivered
    // (dropped datagrams are not counted). Never blocks.
    int dispatchPending();

    // Waits up to timeoutMs (or WaitForever) for a datagram, then delivers what waits.
    // Ok when at least one datagram arrived, TimedOut when none did.
    Result processMessages(int timeoutMs);

    // Datagrams dropped since creation (foreign user, no credentials, bad layout).
    int droppedCount() const { return m_dropped; }

private:
    Window(
        const MessageFolder& folder, WindowHandle handle, UnixSocket socket, std::string className, std::string title);
    Result writeInfo();
    void deliver(const UnixSocket::Datagram& datagram);

    MessageFolder m_folder;
    WindowHandle m_handle;
    UnixSocket m_socket;
    std::string m_className;
    std::string m_title;
    Handler m_handler;
    pid_t m_ownerPid;
    int m_dropped = 0;
};

} // namespace platform::winmsg
