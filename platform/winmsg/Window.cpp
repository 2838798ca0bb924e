#include "platform/winmsg/Window.h"

#include "platform/fs/AtomicFile.h"

#include <unistd.h>

#include <random>

namespace platform::winmsg {

namespace {

constexpr int HandleAttempts = 64;

WindowHandle randomHandle()
{
    // Drawn from the system's entropy each time: a forked child must not walk the
    // same sequence as its parent.
    std::random_device entropy;
    std::uniform_int_distribution<WindowHandle> pick(1, MaxWindowHandle);
    return pick(entropy);
}

void setError(Result* error, Result value)
{
    if (error)
        *error = std::move(value);
}

} // namespace

Window::Window(
    const MessageFolder& folder, WindowHandle handle, UnixSocket socket, std::string className, std::string title)
    : m_folder(folder)
    , m_handle(handle)
    , m_socket(std::move(socket))
    , m_className(std::move(className))
    , m_title(std::move(title))
    , m_ownerPid(::getpid())
{
}

std::unique_ptr<Window> Window::create(
    const MessageFolder& folder, const std::string& className, const std::string& title, Result* error)
{
    if (!formatWindowInfo({NoWindow, className, title, 1})) {
        setError(error, Result(Status::Failed, "window class or title holds a line break"));
        return nullptr;
    }
    Result result;
    for (int attempt = 0; attempt < HandleAttempts; ++attempt) {
        auto socket = UnixSocket::create(&result);
        if (!socket)
            break;
        if (!(result = socket->enableCredentials()))
            break;
        WindowHandle handle = randomHandle();
        // bind() creates the socket file or fails when it exists, so a handle held
        // by a live window (or left by a dead one) is never taken twice.
        result = socket->bindTo(folder.socketPath(handle));
        if (result.osError() == EADDRINUSE)
            continue;
        if (!result)
            break;
        std::unique_ptr<Window> window(new Window(folder, handle, std::move(*socket), className, title));
        if (!(result = window->writeInfo()))
            break;
        setError(error, Result::ok());
        return window;
    }
    if (result)
        result = Result(Status::Failed, "no free window handle");
    setError(error, result);
    return nullptr;
}

Window::~Window()
{
    // A forked child that ends normally must not take its parent's window with it.
    if (::getpid() != m_ownerPid)
        return;
    ::unlink(m_folder.infoPath(m_handle).c_str());
    ::unlink(m_folder.socketPath(m_handle).c_str());
}

Result Window::writeInfo()
{
    auto text = formatWindowInfo({m_handle, m_className, m_title, ::getpid()});
    if (!text)
        return Result(Status::Failed, "window class or title holds a line break");
    if (!platform::fs::replaceFileContents(m_folder.infoPath(m_handle), *text, platform::fs::Flush::File, 0600))
        return Result(Status::Failed, "write " + m_folder.infoPath(m_handle));
    return Result::ok();
}

Result Window::setTitle(const std::string& title)
{
    std::string previous = std::move(m_title);
    m_title = title;
    Result result = writeInfo();
    if (!result)
        m_title = std::move(previous);
    return result;
}

int Window::dispatchPending()
{
    int delivered = 0;
    for (;;) {
        Result error;
        auto datagram = m_socket.receiveNow(&error);
        if (!datagram)
            return delivered;
        int before = m_dropped;
        deliver(*datagram);
        if (m_dropped == before)
            ++delivered;
    }
}

void Window::deliver(const UnixSocket::Datagram& datagram)
{
    // Only the owner's own programs may drive this window; with the folder closed to
    // others this matters for root-run programs and for sockets passed across users.
    if (!datagram.hasCredentials || datagram.credentials.uid != ::geteuid() || datagram.truncated) {
        ++m_dropped;
        return;
    }
    auto decoded = decodeDatagram(datagram.bytes);
    if (!decoded) {
        ++m_dropped;
        return;
    }
    ReceivedMessage received{decoded->message, decoded->kind, datagram.credentials.pid};
    std::int64_t value = m_handler ? m_handler(received) : 0;
    if (decoded->kind == Kind::Sent && !datagram.fromPath.empty()) {
        auto reply = encodeReply(value);
        // A sender that has given up has removed its socket; nothing to do then.
        (void)m_socket.sendToNow(
            datagram.fromPath, std::string_view(reinterpret_cast<const char*>(reply.data()), reply.size()));
    }
}

Result Window::processMessages(int timeoutMs)
{
    Result waited = m_socket.waitReadable(timeoutMs);
    if (!waited)
        return waited;
    dispatchPending();
    return Result::ok();
}

} // namespace platform::winmsg
