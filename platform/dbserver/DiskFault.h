#pragma once

// When the disk itself is why a file step failed: no room left on it (ENOSPC, or
// EDQUOT, the user's share of it used up) or a file system that takes no writes
// (EROFS). The server's texts then say so, naming the path and the file system
// that holds it, so that an operator looks at the disk and not at a file that is
// sound. Internal to the server.
//
// Threads: pure functions and a few system calls; any thread.

#include <sqlite3.h>

#include <string>

namespace platform::dbserver::disk {

enum class Fault { None, Full, ReadOnly };

// The disk's part in a failure with `error` (an errno value, 0 when none is known)
// on the file `path`. Besides the errno, a file system that refuses writes at
// `path` counts as read-only: SQLite opens a file it cannot write for reading
// instead, so the error it ends with does not always say why.
Fault faultOf(int error, const std::string& path);
// The same for the last failure of an SQLite handle on `path` (SQLITE_FULL counts as
// no room).
Fault faultOf(sqlite3* db, const std::string& path);

// "the disk of '<path>' is full: the file system on '<mount>' has no room left", or
// "... is read-only: the file system on '<mount>' takes no writes"; empty for None.
std::string faultText(Fault fault, const std::string& path);

// The text of a failure on `path`: the disk's when it is at fault, else `otherwise`
// (the system's text for `error` when none is given; the handle's own message).
std::string reasonFor(int error, const std::string& path, const std::string& otherwise);
std::string reasonFor(int error, const std::string& path);
std::string reasonFor(sqlite3* db, const std::string& path);
// The same for a handle's failure on its main file, wherever that is.
std::string reasonFor(sqlite3* db);

} // namespace platform::dbserver::disk
