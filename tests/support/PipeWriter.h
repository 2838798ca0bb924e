#pragma once

// Writing to a child's standard input (or any pipe or socket whose reader may have
// gone): a reader that ended before it read everything is no failure of the test
// harness. SIGPIPE is held back on the writing thread for the write and a pending
// one taken away, so the harness neither dies of it nor changes what the rest of
// the test process does with the signal.

#include "platform/fd/RetryOnEintr.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace testsupport {

// Writes what the reader takes of `bytes`; false when the reader went first (EPIPE)
// or the write failed otherwise.
inline bool writeToReader(int fd, std::string_view bytes)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t saved;
    sigset_t pending;
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &saved);
    // A SIGPIPE pending from before is not this write's to take away.
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    bool ok = true;
    while (!bytes.empty()) {
        ssize_t n = platform::fd::retryOnEintr([&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (n <= 0) {
            ok = false;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    if (!ok && errno == EPIPE && !alreadyPending) {
        const timespec now{0, 0};
        platform::fd::retryOnEintr([&] { return ::sigtimedwait(&pipeSignal, nullptr, &now); });
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return ok;
}

} // namespace testsupport
