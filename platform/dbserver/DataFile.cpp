#include "platform/dbserver/DataFile.h"

namespace platform::dbserver::datafile {

std::optional<std::string> identifier(sqlite3* db)
{
    std::string error;
    auto id = sqlite::queryText(db, "SELECT identifier FROM sysfileinfo LIMIT 1", {}, error);
    if (!id || id->empty())
        return std::nullopt;
    return id;
}

std::optional<std::string> identifierOfFile(const std::string& path, std::string& error)
{
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::Immutable, error);
    if (!db)
        return std::nullopt;
    return identifier(db.get());
}

bool markBackup(const std::string& path, const std::string& databaseName, std::string& error)
{
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::ReadWrite, error);
    if (!db)
        return false;
    sqlite::Statement insert;
    // The copy is a temporary file nobody else has open: no journal is needed for it.
    bool ok = sqlite::exec(db.get(),
                  "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN; DROP TABLE IF EXISTS sysbackupinfo; "
                  "CREATE TABLE sysbackupinfo (name TEXT NOT NULL)",
                  error)
        && (insert = sqlite::prepare(db.get(), "INSERT INTO sysbackupinfo (name) VALUES (?)", error))
        && sqlite::bind(insert.get(), 1, databaseName) && sqlite3_step(insert.get()) == SQLITE_DONE
        && sqlite::exec(db.get(), "COMMIT", error);
    if (!ok && error.empty())
        error = sqlite::errorText(db.get());
    return ok;
}

std::optional<BackupIdentity> backupIdentityOfFile(const std::string& path, std::string& error)
{
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::Immutable, error);
    if (!db)
        return std::nullopt;
    auto id = identifier(db.get());
    if (!id)
        return std::nullopt;
    std::string noName;
    return BackupIdentity{*id, sqlite::queryText(db.get(), "SELECT name FROM sysbackupinfo LIMIT 1", {}, noName)};
}

bool clearBackupMark(const std::string& path, std::string& error)
{
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::ReadWrite, error);
    return db
        && sqlite::exec(
            db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; DROP TABLE IF EXISTS sysbackupinfo", error);
}

bool settle(const std::string& path, std::string& error)
{
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::ReadWrite, error);
    if (!db)
        return false;
    // Costs an fsync only when the log holds frames the data file lacks.
    return sqlite::exec(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)", error);
}

} // namespace platform::dbserver::datafile
