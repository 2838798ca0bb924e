#pragma once

// An advisory lock (flock) on a database's log file, which SQLite itself never
// opens: connections hold it shared, detach and restore exclusive, so that neither
// runs while any connection of any process has the database open. flock rather
// than fcntl locks, because closing any descriptor of a file drops every fcntl
// lock of the process on it, SQLite's own included. Never blocks: a lock that
// cannot be had at once is refused. Internal to the server.
//
// Threads: a lock is held by its owner object; hand it on by moving it, do not
// share it between threads.

#include "platform/fd/UniqueFd.h"

#include <optional>
#include <string>

namespace platform::dbserver {

class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Failure { None, InUse, Missing, Other };

    static std::optional<FileLock> acquire(const std::string& path, Mode mode, Failure& failure);

    // The locked file's bytes (at most maxBytes).
    std::optional<std::string> read(size_t maxBytes) const;

private:
    explicit FileLock(int fd)
        : m_fd(fd)
    {
    }
    fd::UniqueFd m_fd;
};

} // namespace platform::dbserver
