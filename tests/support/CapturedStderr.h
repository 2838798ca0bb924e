#pragma once

// The test process's standard error, caught while the object lives: whatever the code
// under test writes to descriptor 2 (std::cerr, stderr, a child that inherits it) goes
// into a memory file instead, and text() reads it back. The descriptor is put back when
// the object goes. One at a time; the caller's own thread writes, or has written, what
// is read.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace testsupport {

class CapturedStderr {
public:
    CapturedStderr()
    {
        flushAll();
        m_file = ::memfd_create("captured-stderr", MFD_CLOEXEC);
        m_saved = ::dup(2);
        if (m_file >= 0 && m_saved >= 0)
            ::dup2(m_file, 2);
    }
    ~CapturedStderr()
    {
        flushAll();
        if (m_saved >= 0) {
            ::dup2(m_saved, 2);
            ::close(m_saved);
        }
        if (m_file >= 0)
            ::close(m_file);
    }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    // Everything written so far.
    std::string text() const
    {
        flushAll();
        std::string out;
        char buffer[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(m_file, buffer, sizeof buffer, at);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(n));
            at += n;
        }
        return out;
    }

private:
    static void flushAll()
    {
        std::cerr.flush();
        std::clog.flush();
        std::fflush(stderr);
    }

    int m_file = -1;
    int m_saved = -1;
};

} // namespace testsupport
