#pragma once

// The folder where windows live: one `<handle>.sock` and one `<handle>.win` per
// window, and the reply sockets of sends in progress. It is `$WINMSG_DIR` when set,
// else `$XDG_RUNTIME_DIR/winmsg`, else `/tmp/winmsg-<uid>`. The folder is created
// 0700 when missing and refused when it is not a real directory of the effective
// user or is writable by group or others, because whoever can write there could
// pose as any window.
//
// Threads: a folder is a plain value once opened; any thread may use it.

#include "platform/winmsg/Datagram.h"
#include "platform/winmsg/Result.h"

#include <optional>
#include <string>

namespace platform::winmsg {

class MessageFolder {
public:
    // The folder named by the environment, checked (and created when missing).
    static std::optional<MessageFolder> open(Result* error = nullptr);
    // The same checks on a folder of the caller's choice.
    static std::optional<MessageFolder> openAt(const std::string& path, Result* error = nullptr);

    // The path the environment names, without touching the file system.
    static std::string defaultPath();

    const std::string& path() const { return m_path; }
    std::string socketPath(WindowHandle handle) const;
    std::string infoPath(WindowHandle handle) const;

private:
    explicit MessageFolder(std::string path)
        : m_path(std::move(path))
    {
    }

    std::string m_path;
};

} // namespace platform::winmsg
