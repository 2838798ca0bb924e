#pragma once

// A serial device (or the slave side of a pseudo-terminal) driven through
// termios. Opened for reading and writing, non-blocking, without becoming the
// controlling terminal, and locked with flock(LOCK_EX | LOCK_NB) so that a second
// opener fails. The line is put in raw mode at once (no echo, no CR/LF
// translation, no XON/XOFF, VMIN=0/VTIME=0); the settings found at open are put
// back when the port is closed.
//
// Threads: as every Port, one owning thread at a time (Port.h).

#include "platform/fd/UniqueFd.h"
#include "platform/serial/Port.h"

#include <termios.h>

#include <memory>
#include <string>

namespace platform::serial {

class TermiosPort final : public Port {
public:
    // Empty pointer on failure, with the reason in *error when given.
    static std::unique_ptr<TermiosPort> open(const std::string& devicePath, error::Error* error);
    ~TermiosPort() override;

    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    std::optional<std::size_t> clearErrors() override;
    bool purge(PurgeBuffers which) override;
    std::optional<std::size_t> read(char* buffer, std::size_t size) override;
    std::optional<std::size_t> writeSome(std::string_view bytes) override;
    bool setLineSettings(const LineSettings& settings) override;
    WaitResult waitReadable(double timeoutMs) override;
    WaitResult waitWritable(double timeoutMs) override;
    int descriptor() const override { return m_fd.get(); }
    std::string name() const override { return m_path; }
    error::Error lastError() const override { return m_error; }

private:
    TermiosPort(fd::UniqueFd fd, std::string path, const termios& original);
    // Record the failure and give false.
    bool fail(error::Kind kind, const std::string& action = {}, int errorNumber = 0);
    bool failFromErrno(const std::string& action, int errorNumber);
    bool hungUp();
    // The waits: poll for events until timeoutMs, `ready` when they come; a hang-up
    // fails the wait (for input, once no byte is left waiting).
    WaitResult waitFor(short events, double timeoutMs, const std::string& action, WaitResult ready);

    fd::UniqueFd m_fd;
    std::string m_path;
    termios m_original;
    error::Error m_error;
};

} // namespace platform::serial
