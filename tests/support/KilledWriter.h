#pragma once

// A writer killed half-way through a file: a child process that starts writing
// `target` through platform/fs (its temporary file beside the target, a megabyte
// in it) and is killed with SIGKILL before it can rename or remove it.

#include "platform/fd/RetryOnEintr.h"
#include "platform/fs/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace testsupport {

// True once the child was killed with its temporary file left behind.
inline bool killWriterHalfWay(const std::string& target)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        std::string temporary = platform::fs::createTemporaryBeside(target);
        int fd = temporary.empty() ? -1 : ::open(temporary.c_str(), O_WRONLY | O_CLOEXEC);
        bool ok = fd >= 0 && platform::fs::writeAll(fd, std::string(1 << 20, 'p'));
        (void)!::write(ready[1], ok ? "1" : "0", 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = '0';
    if (child > 0)
        platform::fd::retryOnEintr([&] { return ::read(ready[0], &answer, 1); });
    ::close(ready[0]);
    if (child < 0)
        return false;
    ::kill(child, SIGKILL);
    int status = 0;
    platform::fd::retryOnEintr([&] { return ::waitpid(child, &status, 0); });
    return answer == '1' && WIFSIGNALED(status);
}

} // namespace testsupport
