#pragma once

// The process's umask set for the length of a test's scope, so that a file's mode
// shows what its writer chose and not what the suite happened to run with (under
// umask 077 a writer that ignores a file's mode still makes it 0600).

#include <sys/stat.h>

namespace testsupport {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

} // namespace testsupport
