#pragma once

// The checks of an attach that both engines make before they take a database in:
// the name, the log file and the data file that belongs to it. Internal to the server.
//
// Threads: any thread.

#include "platform/dbserver/DataFile.h"
#include "platform/dbserver/LogFile.h"
#include "platform/dbserver/Status.h"

#include <string>

namespace platform::dbserver {

inline constexpr size_t kMaxNameBytes = 128;

// A database name the server can hold: 1 to 128 bytes, no control character, not
// blanks only, GBK text.
Status validName(const std::string& name);

// The log file as the attach reads it: its text, tied to the data file by name.
Status readLogFile(const std::string& logFile, LogFileContent& content);

// How the data file is used after the check: attached as it is (it is switched to
// write-ahead logging, so it must be writable), or only read (its rows copied).
enum class DataFileUse { Attach, Read };

// The data file of an attach: it opens as a database of this server and carries the
// identifier of its log file. Its name is not compared with the one the log file
// records: a renamed copy belongs to its log file by the identifier alone.
Status checkDataFile(const std::string& dataFile, const LogFileContent& log, DataFileUse use = DataFileUse::Attach);

// The first checks of a restore, on either engine: the file `source` (`path` as the
// statement gave it) is a backup of a database of this server, readable, and a backup
// of the database `name` whose files carry `identifier` (copies of one database share
// the identifier: the name the backup carries tells them apart). Its identity is set
// for the checks of its content that follow.
Status checkBackupBelongs(const std::string& path, const std::string& source, const std::string& name,
    const std::string& identifier, datafile::BackupIdentity& identity);

} // namespace platform::dbserver
