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
// Carried by backup files only: the name of the database that was backed up, since
// copies of one database (the shipped one) share its identifier.
inline constexpr const char* kBackupTable = "sysbackupinfo";

// The identifier stored in an open data file; nullopt when it carries none.
std::optional<std::string> identifier(sqlite3* db);
// The identifier of a file opened read-only without a lock or a journal (a backup).
std::optional<std::string> identifierOfFile(const std::string& path, std::string& error);
// Marks a backup copy (not open elsewhere) with the name of its database.
bool markBackup(const std::string& path, const std::string& databaseName, std::string& error);
// What a backup file says it is a copy of, read in one opening: the identifier,
// and the database name, which is nullopt for a file without one (a backup made
// before backups carried names, or no backup at all).
struct BackupIdentity {
    std::string identifier;
    std::optional<std::string> databaseName;
};
std::optional<BackupIdentity> backupIdentityOfFile(const std::string& path, std::string& error);
// Drops the backup mark from a restored copy (not open elsewhere).
bool clearBackupMark(const std::string& path, std::string& error);
// Writes what is still in the write-ahead log into the data file and empties the
// log, so the data file stands alone (the log goes when the handle closes).
bool settle(const std::string& path, std::string& error);

} // namespace platform::dbserver::datafile
