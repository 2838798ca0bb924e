#pragma once

// A non-blocking AF_UNIX datagram socket with the few operations the message layer
// needs: bind, connect, send within a deadline, receive one datagram with its
// sender's credentials and address, and wait for input. Internal to the layer;
// callers use Window and the functions of Messaging.h.
//
// Threads: a socket is used by one thread at a time (its owner's).

#include "platform/fd/UniqueFd.h"
#include "platform/winmsg/Result.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::winmsg {

// Milliseconds; the explicit "no deadline" value.
constexpr int WaitForever = -1;

class UnixSocket {
public:
    UnixSocket() = default;

    static std::optional<UnixSocket> create(Result* error);

    int fd() const { return m_fd.get(); }

    // Marks every datagram received here with its sender's pid, uid and gid.
    Result enableCredentials();
    Result bindTo(const std::string& path);
    Result connectTo(const std::string& path);

    // Sends on the connected socket, waiting while the receiver's queue is full.
    Result sendWithin(std::string_view bytes, int timeoutMs);
    // One attempt to the given path, never waiting.
    Result sendToNow(const std::string& path, std::string_view bytes);

    struct Datagram {
        std::string bytes;
        bool truncated = false;
        bool hasCredentials = false;
        ucred credentials{};
        std::string fromPath;
    };
    // The next waiting datagram; empty with an Ok result when none waits.
    std::optional<Datagram> receiveNow(Result* error);

    // Waits until a datagram waits; TimedOut at the deadline.
    Result waitReadable(int timeoutMs);

private:
    explicit UnixSocket(int fd)
        : m_fd(fd)
    {
    }
    Result waitFor(short events, int timeoutMs);

    fd::UniqueFd m_fd;
};

} // namespace platform::winmsg
