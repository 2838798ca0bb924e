#pragma once

// Talking to windows of any program of the same user: post a message (fire and
// forget), send one and wait for the receiver's result, and find windows by their
// class and title. None of these needs a window of the caller's own.
//
// Threads: any thread may post, send and find, several at once: every send waits on
// a reply socket of its own.

#include "platform/winmsg/Datagram.h"
#include "platform/winmsg/MessageFolder.h"
#include "platform/winmsg/Result.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::winmsg {

constexpr int DefaultSendTimeoutMs = 5000;
// A post waits at most this long for room in a full queue, then fails.
constexpr int PostQueueWaitMs = 1000;

// NoWindow when the handle is out of range, its socket is missing or nobody is
// bound to it any more; QueueFull when the receiver does not drain its queue.
Result postMessage(const MessageFolder& folder, WindowHandle target, const Message& message);

// Delivers the message and waits for the receiver's result; TimedOut when it has
// not answered within timeoutMs (WaitForever waits without limit).
SendResult sendMessage(
    const MessageFolder& folder, WindowHandle target, const Message& message, int timeoutMs = DefaultSendTimeoutMs);

// Every window whose description reads well and whose process is alive, by handle.
std::vector<WindowInfo> listWindows(const MessageFolder& folder);

// The description of one live window.
std::optional<WindowInfo> windowInfo(const MessageFolder& folder, WindowHandle handle);

// The first live window whose class and title match exactly; an empty optional
// matches any value. NoWindow when none matches.
WindowHandle findWindow(
    const MessageFolder& folder, const std::optional<std::string>& className, const std::optional<std::string>& title);

} // namespace platform::winmsg
