#pragma once

// The error vocabulary of the device layers (platform/serial, platform/event): what
// failed, as a kind a caller can branch on, with the system's error number kept
// and one place that composes the text for a log line. An errno becomes a kind in
// one function (kindFromErrno), so no caller inspects errno itself.
//
// Threads: plain values; any thread may make, copy and read them.

#include <cstddef>
#include <string>
#include <utility>

namespace platform::error {

enum class Kind {
    None, // no failure
    NotFound, // no such device, port name or file
    InUse, // another user holds it (a serial line has one user)
    Permission, // the system refused access, or a folder is not private
    NotSerialLine, // the device is not a serial line
    SettingsRefused, // line settings the device, or this layer, does not take
    HungUp, // the far side has gone
    TimedOut, // a bounded wait ran out
    Other, // anything else the system refused
};

Kind kindFromErrno(int errorNumber);

class Error {
public:
    Error() = default;
    // `subject` names what failed (a device path, a port or event name, a folder);
    // `action` is the phrase put before it ("cannot open"), or empty for the kind's
    // own phrase; `osError` is the errno behind the failure, 0 for the layer's own
    // findings.
    Error(Kind kind, std::string subject, std::string action = {}, int osError = 0);
    // The kind from errno, the number kept.
    static Error fromErrno(int errorNumber, std::string subject, std::string action);

    Kind kind() const { return m_kind; }
    bool failed() const { return m_kind != Kind::None; }
    int osError() const { return m_osError; }
    const std::string& subject() const { return m_subject; }

    // "<action or the kind's phrase> <subject>", then ": <system text>" when an errno
    // lies behind it: "cannot open /dev/ttyS9: No such file or directory". A hang-up
    // always reads "hang-up on <subject>", and a timeout names no system text.
    std::string text() const;

private:
    Kind m_kind = Kind::None;
    std::string m_subject;
    std::string m_action;
    int m_osError = 0;
};

// Fills *out when the caller asked for the reason; gives what a failing open
// returns.
inline std::nullptr_t report(Error* out, Error error)
{
    if (out)
        *out = std::move(error);
    return nullptr;
}

} // namespace platform::error
