#pragma once

// The error vocabulary of the window-message layer. Every operation reports a
// Status and a message fit for a log line; OS error codes become a Status in one
// place (resultFromErrno), so callers branch on what happened, not on errno.
//
// Threads: plain values; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform::winmsg {

enum class Status {
    Ok,
    NoSuchWindow, // no such handle, or its owner has gone
    QueueFull, // the receiver's queue stayed full for the whole wait
    TimedOut, // a sent message got no reply before the deadline
    UnsafeFolder, // the message folder belongs to someone else or is open to others
    Failed, // anything else the OS refused
};

class Result {
public:
    Result() = default;
    Result(Status status, std::string message, int osError = 0)
        : m_status(status)
        , m_message(std::move(message))
        , m_osError(osError)
    {
    }

    static Result ok() { return {}; }

    bool isOk() const { return m_status == Status::Ok; }
    explicit operator bool() const { return isOk(); }
    Status status() const { return m_status; }
    const std::string& message() const { return m_message; }
    // The errno behind a failure of the OS, 0 for the layer's own refusals.
    int osError() const { return m_osError; }

private:
    Status m_status = Status::Ok;
    std::string m_message;
    int m_osError = 0;
};

// The reply to a sent message, with the receiver's result when it came.
struct SendResult {
    Result result;
    std::int64_t value = 0;
};

// The one place where an errno becomes a Status; `what` says what was attempted.
Result resultFromErrno(int error, std::string_view what);

} // namespace platform::winmsg
