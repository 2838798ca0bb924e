#pragma once

// A pseudo-terminal whose far side never reads, its buffer filled up beforehand, as a
// serial adapter that hangs leaves its line: the program under test opens the device
// side (devicePath()), and every write to it takes nothing and never will. For the
// tests and benchmarks of a line that stops taking bytes.

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class StalledPty {
public:
    StalledPty() = default;
    ~StalledPty()
    {
        if (m_filler >= 0)
            ::close(m_filler);
        if (m_master >= 0)
            ::close(m_master);
    }
    StalledPty(const StalledPty&) = delete;
    StalledPty& operator=(const StalledPty&) = delete;

    // Opens the pair and fills the buffers; false when the system does not give a pty.
    bool open()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return false;
        m_devicePath = ::ptsname(m_master);
        // Kept open: the last close of the device side would drop the bytes.
        m_filler = ::open(m_devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_filler < 0)
            return false;
        termios raw{};
        ::tcgetattr(m_filler, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_filler, TCSANOW, &raw);
        // The pty moves written bytes on to the far side's buffer a little later, which
        // makes room again: fill until a pause makes none.
        std::string block(4096, '\x55');
        long written = 0;
        for (int round = 0; round < 200; ++round) {
            long before = written;
            for (ssize_t n = 0; (n = ::write(m_filler, block.data(), block.size())) > 0;)
                written += n;
            if (round > 0 && written == before)
                break;
            ::usleep(20000);
        }
        return written > 0;
    }
    const std::string& devicePath() const { return m_devicePath; }

private:
    int m_master = -1;
    int m_filler = -1;
    std::string m_devicePath;
};

} // namespace testsupport
