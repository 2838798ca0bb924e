#pragma once

// A database as files: a data file (SQLite) and its log file, a small companion
// text naming the data file and carrying the identifier that the data file holds.
// Used by the build to make the shipped empty database and by tests.
//
// Threads: any thread; two creators of the same files at once are not serialised
// (the last rename wins).

#include "platform/dbserver/Status.h"

#include <string>

namespace platform::dbserver {

class DatabaseFiles {
public:
    // Creates a new database: the data file with a fresh identifier, the schema
    // script run in it (may be empty), and the log file. Both are written to
    // temporary files and renamed into place, mode 0600 whatever the umask.
    static Status create(const std::string& dataFile, const std::string& logFile, const std::string& schemaSql);
};

} // namespace platform::dbserver
