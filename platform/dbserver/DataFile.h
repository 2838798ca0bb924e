#pragma once

// The identity a data file carries (table sysfileinfo, one row, written when the
// database is created and never by a statement of the programs). Internal.
//
// Threads: each call opens its own handle; any thread.

#include "platform/dbserver/Sqlite.h"

#include <optional>
#include <string>

namespace platform::dbserver::datafile {

inline constexpr const char* kIdentityTable = "sysfileinfo";

// The identifier stored in an open data file; nullopt when it carries none.
std::optional<std::string> identifier(sqlite3* db);
// The identifier of a file opened read-only without a lock or a journal (a backup).
std::optional<std::string> identifierOfFile(const std::string& path, std::string& error);
// Writes what is still in the write-ahead log into the data file and empties the
// log, so the data file stands alone (the log goes when the handle closes).
bool settle(const std::string& path, std::string& error);

} // namespace platform::dbserver::datafile
