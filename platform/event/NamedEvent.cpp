#include "platform/event/NamedEvent.h"

#include "platform/clock/Clock.h"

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
bool ensurePrivateFolder(const std::string& folder, std::string* error)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot create " + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat st { };
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error)
            *error = "not a folder: " + folder;
        return false;
    }
    if (st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        if (error)
            *error = "refused: " + folder + " is not private to this user";
        return false;
    }
    return true;
}

bool lockFile(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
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
    const std::string& name, bool initiallySignalled, std::string* error)
{
    return openOrCreate(name, initiallySignalled, defaultFolder(), error);
}

std::unique_ptr<NamedEvent> NamedEvent::openOrCreate(
    const std::string& name, bool initiallySignalled, const std::string& folder, std::string* error)
{
    if (!validName(name)) {
        if (error)
            *error = "not an event name: " + name;
        return nullptr;
    }
    if (!ensurePrivateFolder(folder, error))
        return nullptr;
    int inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0
        || ::inotify_add_watch(
               inotifyFd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MODIFY)
            < 0) {
        if (error)
            *error = "cannot watch " + folder + ": " + std::strerror(errno);
        if (inotifyFd >= 0)
            ::close(inotifyFd);
        return nullptr;
    }
    std::unique_ptr<NamedEvent> event(new NamedEvent(folder, name, inotifyFd));
    // The event lives while some process has it open: every opener holds a shared
    // lock on its holder file. Openers pass one at a time through the folder's own
    // lock, so the first of an event nobody holds (its exclusive lock succeeds)
    // alone gives it its initial state, whatever a process that ended left behind.
    int gate = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (gate < 0 || !lockFile(gate, LOCK_EX)) {
        if (error)
            *error = "cannot lock " + folder + ": " + std::strerror(errno);
        if (gate >= 0)
            ::close(gate);
        return nullptr;
    }
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what + ": " + std::strerror(errno);
        ::close(gate);
        return nullptr;
    };
    std::string holders = event->m_path + ".holders";
    event->m_holderFd = ::open(holders.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (event->m_holderFd < 0)
        return fail("cannot open " + holders);
    bool first = ::flock(event->m_holderFd, LOCK_EX | LOCK_NB) == 0;
    if (!first && errno != EWOULDBLOCK)
        return fail("cannot lock " + holders);
    if (first && !event->write(initiallySignalled))
        return fail("cannot write " + event->m_path);
    // Taking the shared lock converts the exclusive one; no opener can come between.
    if (!lockFile(event->m_holderFd, LOCK_SH))
        return fail("cannot lock " + holders);
    ::close(gate);
    return event;
}

NamedEvent::NamedEvent(std::string folder, std::string name, int inotifyFd)
    : m_folder(std::move(folder))
    , m_name(std::move(name))
    , m_path(m_folder + "/" + m_name)
    , m_inotifyFd(inotifyFd)
{
}

NamedEvent::~NamedEvent()
{
    ::close(m_inotifyFd);
    if (m_holderFd >= 0)
        ::close(m_holderFd);
}

bool NamedEvent::readState()
{
    int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return true;
    char state = 0;
    ssize_t n;
    do {
        n = ::read(fd, &state, 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    return !(n == 1 && state == '0');
}

bool NamedEvent::drainNotifications()
{
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
        ssize_t n = ::read(m_inotifyFd, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return any;
    }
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
    for (;;) {
        double remaining = deadline - ::platform::clock::systemClock().nowMs();
        if (!(remaining > 0))
            return EventWait::TimedOut;
        pollfd p{m_inotifyFd, POLLIN, 0};
        int rc = ::poll(&p, 1, static_cast<int>(std::ceil(std::min(remaining, 1.0e9))));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0)
            return EventWait::Failed;
        if (rc > 0 && isSignalled())
            return EventWait::Signalled;
    }
}

bool NamedEvent::write(bool signalled)
{
    std::string temp = m_path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const char state = signalled ? '1' : '0';
    bool ok = ::write(fd, &state, 1) == 1;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), m_path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool NamedEvent::set() { return write(true); }
bool NamedEvent::reset() { return write(false); }

} // namespace platform::event
