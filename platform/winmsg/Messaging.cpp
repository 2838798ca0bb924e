#include "platform/winmsg/Messaging.h"

#include "platform/clock/Clock.h"
#include "platform/winmsg/UnixSocket.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>

namespace platform::winmsg {

namespace {

std::string_view bytesOf(const auto& array)
{
    return std::string_view(reinterpret_cast<const char*>(array.data()), array.size());
}

bool processAlive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::optional<UnixSocket> connectedTo(const MessageFolder& folder, WindowHandle target, Result* error)
{
    if (!isValidHandle(target)) {
        *error = Result(Status::NoSuchWindow, "no window " + std::to_string(target));
        return std::nullopt;
    }
    auto socket = UnixSocket::create(error);
    if (!socket)
        return std::nullopt;
    if (!(*error = socket->connectTo(folder.socketPath(target))))
        return std::nullopt;
    return socket;
}

// The reply socket lives in the message folder, so it enjoys the folder's
// protection; its name is unique to this process and this send.
std::string replyPath(const MessageFolder& folder)
{
    static std::atomic<unsigned> sequence{0};
    return folder.path() + "/reply-" + std::to_string(::getpid()) + "-" + std::to_string(++sequence);
}

class ReplySocket {
public:
    explicit ReplySocket(std::string path)
        : m_path(std::move(path))
    {
    }
    ~ReplySocket()
    {
        if (m_bound)
            ::unlink(m_path.c_str());
    }
    ReplySocket(const ReplySocket&) = delete;
    ReplySocket& operator=(const ReplySocket&) = delete;

    Result open(const std::string& targetPath)
    {
        Result result;
        auto socket = UnixSocket::create(&result);
        if (!socket)
            return result;
        m_socket = std::move(*socket);
        if (!(result = m_socket.enableCredentials()))
            return result;
        ::unlink(m_path.c_str()); // left by a dead process that had this pid
        if (!(result = m_socket.bindTo(m_path)))
            return result;
        m_bound = true;
        // Connected, the socket takes datagrams from the target alone.
        return m_socket.connectTo(targetPath);
    }
    UnixSocket& socket() { return m_socket; }

private:
    std::string m_path;
    UnixSocket m_socket;
    bool m_bound = false;
};

std::optional<std::int64_t> takeReply(UnixSocket& socket, Result* error)
{
    auto datagram = socket.receiveNow(error);
    if (!datagram)
        return std::nullopt;
    if (!datagram->hasCredentials || datagram->credentials.uid != ::geteuid() || datagram->truncated)
        return std::nullopt;
    return decodeReply(datagram->bytes);
}

SendResult awaitReply(UnixSocket& socket, int timeoutMs)
{
    platform::clock::Clock& monotonic = platform::clock::systemClock();
    const double deadline = monotonic.nowMs() + timeoutMs;
    for (;;) {
        int remaining
            = timeoutMs == WaitForever ? WaitForever : std::max(0, static_cast<int>(deadline - monotonic.nowMs()));
        Result waited = socket.waitReadable(remaining);
        if (waited.status() == Status::TimedOut)
            return {Result(Status::TimedOut, "no reply within " + std::to_string(timeoutMs) + " ms"), 0};
        if (!waited)
            return {waited, 0};
        Result error;
        if (auto value = takeReply(socket, &error))
            return {Result::ok(), *value};
        if (!error)
            return {error, 0};
    }
}

std::optional<std::string> readSmallFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text;
    text.reserve(256);
    char c;
    while (text.size() <= 4096 && in.get(c))
        text.push_back(c);
    return text;
}

} // namespace

Result postMessage(const MessageFolder& folder, WindowHandle target, const Message& message)
{
    Result result;
    auto socket = connectedTo(folder, target, &result);
    if (!socket)
        return result;
    return socket->sendWithin(bytesOf(encodeDatagram(message, Kind::Posted)), PostQueueWaitMs);
}

SendResult sendMessage(const MessageFolder& folder, WindowHandle target, const Message& message, int timeoutMs)
{
    Result result;
    if (!isValidHandle(target))
        return {Result(Status::NoSuchWindow, "no window " + std::to_string(target)), 0};
    ReplySocket reply(replyPath(folder));
    if (!(result = reply.open(folder.socketPath(target))))
        return {result, 0};
    platform::clock::Clock& monotonic = platform::clock::systemClock();
    const double start = monotonic.nowMs();
    result = reply.socket().sendWithin(bytesOf(encodeDatagram(message, Kind::Sent)), timeoutMs);
    if (result.status() == Status::QueueFull)
        return {
            Result(Status::TimedOut, "no room in the receiver's queue within " + std::to_string(timeoutMs) + " ms"), 0};
    if (!result)
        return {result, 0};
    int remaining
        = timeoutMs == WaitForever ? WaitForever : std::max(0, timeoutMs - static_cast<int>(monotonic.nowMs() - start));
    return awaitReply(reply.socket(), remaining);
}

std::optional<WindowInfo> windowInfo(const MessageFolder& folder, WindowHandle handle)
{
    if (!isValidHandle(handle))
        return std::nullopt;
    auto text = readSmallFile(folder.infoPath(handle));
    if (!text)
        return std::nullopt;
    auto info = parseWindowInfo(*text, handle);
    if (!info || !processAlive(info->pid))
        return std::nullopt;
    return info;
}

std::vector<WindowInfo> listWindows(const MessageFolder& folder)
{
    std::vector<WindowInfo> windows;
    DIR* dir = ::opendir(folder.path().c_str());
    if (!dir)
        return windows;
    while (dirent* entry = ::readdir(dir)) {
        WindowHandle handle = handleFromFileName(entry->d_name, ".win");
        if (handle == NoWindow)
            continue;
        if (auto info = windowInfo(folder, handle))
            windows.push_back(std::move(*info));
    }
    ::closedir(dir);
    std::sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) { return a.handle < b.handle; });
    return windows;
}

WindowHandle findWindow(
    const MessageFolder& folder, const std::optional<std::string>& className, const std::optional<std::string>& title)
{
    for (const WindowInfo& info : listWindows(folder)) {
        if ((!className || info.className == *className) && (!title || info.title == *title))
            return info.handle;
    }
    return NoWindow;
}

} // namespace platform::winmsg
