#pragma once

// When the disk itself is why a step of the server failed (platform/fs/DiskFault.h
// has the words): the same for the failures of SQLite handles. Internal to the
// server.
//
// Threads: pure functions and a few system calls; any thread.

#include "platform/fs/DiskFault.h"

#include <sqlite3.h>

#include <string>

namespace platform::dbserver::disk {

using ::platform::fs::disk::Fault;
using ::platform::fs::disk::faultOf;
using ::platform::fs::disk::faultText;
using ::platform::fs::disk::reasonFor;

// The disk's part in the last failure of an SQLite handle on `path` (SQLITE_FULL
// counts as no room). SQLite opens a file it cannot write for reading instead, so
// the error it ends with does not always say why: a file system that refuses writes
// at `path` counts as read-only.
Fault faultOf(sqlite3* db, const std::string& path);

// The text of a handle's failure on `path`: the disk's when it is at fault, else the
// handle's own message.
std::string reasonFor(sqlite3* db, const std::string& path);
// The same for a handle's failure on its main file, wherever that is.
std::string reasonFor(sqlite3* db);

} // namespace platform::dbserver::disk
