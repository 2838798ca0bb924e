#include "platform/event/NamedEvent.h"

#include "platform/clock/Clock.h"
#include "platform/fd/RetryOnEintr.h"
#include "platform/fs/AtomicFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform::event {
namespace {

// The folder must be ours alone: another user's folder, or one that others may
// write to, could hold an event file someone else controls.
bool ensurePrivateFolder(const std::string& folder, error::Error* error)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error::report(error, error::Error::fromErrno(errno, folder, "cannot create"));
        return false;
    }
    struct stat st { };
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error::report(error, error::Error(error::Kind::NotFound, folder, "not a folder:"));
        return false;
    }
    if (st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        error::report(error, error::Error(error::Kind::Permission, folder, "refused, not private to this user:"));
        return false;
    }
    return true;
}

bool lockFile(int fd, int operation)
{
    return platform::fd::retryOnEintr([&] { return ::flock(fd, operation); }) == 0;
}

bool validName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

} // namespace

std::string NamedEvent::defaultFolder()
{
    if (const char* dir = std::getenv("NAMED_EVENT_DIR"); dir && *dir)
        return dir;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/named-events";
    return "/tmp/named-events-" + std::to_string(::getuid());
}

std::unique_ptr<NamedEvent> NamedEvent::openOrCreate(
    const std::string& name, bool initiallySignalled, error::Error* error)
{
    return openOrCreate(name, initiallySignalled, defaultFolder(), error);
}

std::unique_ptr<NamedEvent> NamedEvent::openOrCreate(
    const std::string& name, bool initiallySignalled, const std::string& folder, error::Error* error)
{
    if (!validName(name))
        return error::report(error, error::Error(error::Kind::Other, name, "not an event name:"));
    if (!ensurePrivateFolder(folder, error))
        return nullptr;
    fd::UniqueFd inotifyFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (inotifyFd.get() < 0
        || ::inotify_add_watch(
               inotifyFd.get(), folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MODIFY)
            < 0)
        return error::report(error, error::Error::fromErrno(errno, folder, "cannot watch"));
    std::unique_ptr<NamedEvent> event(new NamedEvent(folder, name, std::move(inotifyFd)));
    // The event lives while some process has it open: every opener holds a shared
    // lock on its holder file. Openers pass one at a time through the folder's own
    // lock, so the first of an event nobody holds (its exclusive lock succeeds)
    // alone gives it its initial state, whatever a process that ended left behind.
    fd::UniqueFd gate(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (gate.get() < 0 || !lockFile(gate.get(), LOCK_EX))
        return error::report(error, error::Error::fromErrno(errno, folder, "cannot lock"));
    std::string holders = event->m_path + ".holders";
    event->m_holderFd = fd::UniqueFd(::open(holders.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (event->m_holderFd.get() < 0)
        return error::report(error, error::Error::fromErrno(errno, holders, "cannot open"));
    bool first = ::flock(event->m_holderFd.get(), LOCK_EX | LOCK_NB) == 0;
    if (!first && errno != EWOULDBLOCK)
        return error::report(error, error::Error::fromErrno(errno, holders, "cannot lock"));
    if (first && !event->write(initiallySignalled))
        return error::report(error, error::Error::fromErrno(errno, event->m_path, "cannot write"));
    // Taking the shared lock converts the exclusive one; no opener can come between.
    if (!lockFile(event->m_holderFd.get(), LOCK_SH))
        return error::report(error, error::Error::fromErrno(errno, holders, "cannot lock"));
    return event;
}

NamedEvent::NamedEvent(std::string folder, std::string name, fd::UniqueFd inotifyFd)
    : m_folder(std::move(folder))
    , m_name(std::move(name))
    , m_path(m_folder + "/" + m_name)
    , m_inotifyFd(std::move(inotifyFd))
{
}

bool NamedEvent::readState()
{
    fd::UniqueFd fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return true;
    char state = 0;
    ssize_t n = platform::fd::retryOnEintr([&] { return ::read(fd.get(), &state, 1); });
    return !(n == 1 && state == '0');
}

bool NamedEvent::drainNotifications()
{
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    while (platform::fd::retryOnEintr([&] { return ::read(m_inotifyFd.get(), buffer, sizeof buffer); }) > 0)
        any = true;
    return any;
}

bool NamedEvent::isSignalled()
{
    drainNotifications();
    return readState();
}

EventWait NamedEvent::wait(double timeoutMs)
{
    // Notifications are drained before the file is read, so a change after the
    // read wakes the poll below.
    if (isSignalled())
        return EventWait::Signalled;
    double deadline = ::platform::clock::systemClock().nowMs() + timeoutMs;
    auto remaining = [&] { return deadline - ::platform::clock::systemClock().nowMs(); };
    for (;;) {
        if (!(remaining() > 0))
            return EventWait::TimedOut;
        pollfd p{m_inotifyFd.get(), POLLIN, 0};
        // An interruption at the deadline reads as a poll that timed out, and the check
        // above says so.
        int rc = platform::fd::retryOnEintr([&] {
            double left = remaining();
            return left > 0 ? ::poll(&p, 1, static_cast<int>(std::ceil(std::min(left, 1.0e9)))) : 0;
        });
        if (rc < 0)
            return EventWait::Failed;
        if (rc > 0 && isSignalled())
            return EventWait::Signalled;
    }
}

// An event's state matters to running programs only: no flush to wait for.
bool NamedEvent::write(bool signalled)
{
    return fs::replaceFileContents(m_path, signalled ? "1" : "0", fs::Flush::None, 0600, fs::ExistingMode::Replace);
}

bool NamedEvent::set() { return write(true); }
bool NamedEvent::reset() { return write(false); }

} // namespace platform::event
