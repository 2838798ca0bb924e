#pragma once

// The identity a data file carries (table sysfileinfo, one row, written when the
// database is created and never by a statement of the programs). Internal.
//
// Threads: each call opens its own handle; any thread.

#include "platform/dbserver/BackupChecksum.h"
#include "platform/dbserver/Sqlite.h"

#include <optional>
#include <string>

namespace platform::dbserver::datafile {

inline constexpr const char* kIdentityTable = "sysfileinfo";
inline constexpr const char* kIdentityDefinition = "CREATE TABLE sysfileinfo (identifier TEXT NOT NULL)";
// Carried by backup files only: the name of the database that was backed up, since
// copies of one database (the shipped one) share its identifier, and the checksum
// of the backup's whole content (BackupChecksum.h), written with the backup.
inline constexpr const char* kBackupTable = "sysbackupinfo";

// The identifier stored in an open data file; nullopt when it carries none, or when
// it cannot be read: then `readFailure` (when given) is set, the handle's error
// saying why (a disk that is full or read-only, an I/O error), while a file without
// the identity (another SQLite file, not a database at all) leaves it false.
std::optional<std::string> identifier(sqlite3* db, bool* readFailure = nullptr);
// The identifier of a file opened read-only without a lock or a journal (a backup).
std::optional<std::string> identifierOfFile(const std::string& path, std::string& error);
// Marks a backup copy (not open elsewhere) with the name of its database and seals
// it with the checksum of its content; the mark is the last change the copy sees.
bool markBackup(const std::string& path, const std::string& databaseName, std::string& error);
// What a backup file says it is a copy of, read in one opening: the identifier,
// and the database name, which is nullopt for a file without one (a backup made
// before backups carried names, or no backup at all); and where its checksum stands,
// nullopt for a backup made before backups carried one, which is told by a mark of
// exactly the older form (its name alone, or none at all; any other form is a damaged
// mark, so that no damage turns the checksum off). nullopt for a file that is no
// backup, with `error` set when it is one that cannot be read (damaged, its mark
// included, an I/O error).
struct BackupIdentity {
    std::string identifier;
    std::optional<std::string> databaseName;
    std::optional<backupchecksum::Place> checksum;
};
std::optional<BackupIdentity> backupIdentityOfFile(const std::string& path, std::string& error);
// Drops the backup mark from a restored copy (not open elsewhere). False with the
// reason when the mark cannot be dropped (`damaged` true when the file is damaged).
bool clearBackupMark(const std::string& path, bool& damaged, std::string& error);
// SQLite's check of a file's structure, on a file read-only without a lock (a backup
// or a copy nobody else opens): the quick check, which walks every page and every
// tree, or the full integrity check, which also compares every index with its table.
// False with the check's first finding (`damaged` true), or with why the file
// cannot be checked.
enum class StructureCheck { Quick, Full };
bool checkStructure(const std::string& path, StructureCheck check, bool& damaged, std::string& error);
// Writes what is still in the write-ahead log into the data file and empties the
// log, so the data file stands alone (the log goes when the handle closes).
bool settle(const std::string& path, std::string& error);

} // namespace platform::dbserver::datafile
