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

bool settle(const std::string& path, std::string& error)
{
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::ReadWrite, error);
    if (!db)
        return false;
    // Costs an fsync only when the log holds frames the data file lacks.
    return sqlite::exec(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)", error);
}

} // namespace platform::dbserver::datafile
