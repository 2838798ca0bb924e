#pragma once

// A system call repeated for as long as a signal interrupts it: the one place that
// knows "-1 with errno EINTR" means "not done yet, ask again". The call is a lambda
// that makes the system call, so a call whose arguments must be worked out afresh
// each time (a poll's timeout left before a deadline) works them out inside it.
//
// It is not for close(), which is never repeated (on Linux the descriptor is gone
// either way), nor for what follows a call that succeeded in part (a short write):
// the caller's own loop goes on from where the call stopped.
//
// Threads: any thread; it keeps no state. Async-signal-safe whenever the call is, so
// a child between fork and exec may use it.

#include <cerrno>

namespace platform::fd {

// What `call()` returned the first time it did not fail with EINTR; errno as that
// call left it.
template <typename Call> auto retryOnEintr(Call&& call)
{
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

} // namespace platform::fd
