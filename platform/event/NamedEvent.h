#pragma once

// A manual-reset event that other programs of the same user can open, set and
// reset: one small file per event in the event folder, holding "1" (signalled) or
// "0" (reset). Any other content, or a missing file, counts as signalled, so a
// half-written or removed file never stops the program. Changes replace the file
// whole (platform/fs); waiters learn of them through inotify on the folder, so a
// wait blocks instead of polling the file.
//
// Like the system object it stands in for, the event exists while some process has
// it open: each NamedEvent holds a shared flock on "<name>.holders" beside the state
// file until it is destroyed (or its process ends, however it ends). The first
// opener of an event that no process holds gives it the state it asks for, so a
// reset left by a program that crashed does not outlive it; while a holder lives,
// a new opener finds the state as it is.
//
// Folder: $NAMED_EVENT_DIR if set, else $XDG_RUNTIME_DIR/named-events, else
// /tmp/named-events-<uid>; created with mode 0700 and refused when another user
// owns it or group or others may write to it. The file name is the event's name
// (UTF-8). From a shell:  printf 0 > "$XDG_RUNTIME_DIR/named-events/<name>"
//
// Errors: a failed open gives its reason as a platform/error Error (the folder not
// private: Kind::Permission). Threads: one object is used by one thread at a time
// (a wait drains the object's own inotify queue); other threads and programs set
// and reset the same event through objects of their own.

#include "platform/error/Error.h"
#include "platform/fd/UniqueFd.h"

#include <memory>
#include <string>

namespace platform::event {

enum class EventWait { Signalled, TimedOut, Failed };

class NamedEvent {
public:
    // Opens the event, creating it in the given state when no process holds it open
    // (an event held by another process keeps its state).
    // Empty pointer on failure, with the reason in *error when given.
    static std::unique_ptr<NamedEvent> openOrCreate(
        const std::string& name, bool initiallySignalled, const std::string& folder, error::Error* error);
    static std::unique_ptr<NamedEvent> openOrCreate(
        const std::string& name, bool initiallySignalled, error::Error* error = nullptr);

    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Blocks until the event is signalled or timeoutMs has passed (real time).
    EventWait wait(double timeoutMs);
    bool set();
    bool reset();
    bool isSignalled();

    std::string path() const { return m_path; }
    static std::string defaultFolder();

private:
    NamedEvent(std::string folder, std::string name, fd::UniqueFd inotifyFd);
    bool write(bool signalled);
    bool readState();
    bool drainNotifications();

    std::string m_folder;
    std::string m_name;
    std::string m_path;
    fd::UniqueFd m_inotifyFd;
    fd::UniqueFd m_holderFd;
};

} // namespace platform::event
