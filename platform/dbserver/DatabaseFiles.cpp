#include "platform/dbserver/DatabaseFiles.h"

#include "platform/dbserver/DataFile.h"
#include "platform/dbserver/Files.h"
#include "platform/dbserver/LogFile.h"
#include "platform/dbserver/Sqlite.h"
#include "platform/fs/AtomicFile.h"

#include <unistd.h>

namespace platform::dbserver {
namespace {

Status fillDataFile(const std::string& path, const std::string& identifier, const std::string& schemaSql)
{
    std::string error;
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::ReadWrite, error);
    if (!db)
        return Status::error(error);
    sqlite::Statement insert;
    bool ok = sqlite::exec(db.get(), "PRAGMA journal_mode=DELETE; BEGIN;", error)
        && sqlite::exec(db.get(), datafile::kIdentityDefinition, error)
        && (insert = sqlite::prepare(db.get(), "INSERT INTO sysfileinfo (identifier) VALUES (?)", error))
        && sqlite::bind(insert.get(), 1, identifier) && sqlite3_step(insert.get()) == SQLITE_DONE;
    if (ok && !schemaSql.empty())
        ok = sqlite::exec(db.get(), schemaSql.c_str(), error);
    if (ok)
        ok = sqlite::exec(db.get(), "COMMIT", error);
    if (!ok && error.empty())
        error = sqlite::errorText(db.get());
    return ok ? Status::success() : Status::error(error);
}

} // namespace

Status DatabaseFiles::create(const std::string& dataFile, const std::string& logFile, const std::string& schemaSql)
{
    std::string identifier = newIdentifier();
    if (identifier.empty())
        return Status::error("No random identifier can be made for the database.");
    std::string temp = platform::fs::createTemporaryBeside(dataFile);
    if (temp.empty())
        return Status::error("Cannot create a file beside '" + dataFile + "': " + files::errnoText());
    Status status = fillDataFile(temp, identifier, schemaSql);
    if (!status.ok()) {
        ::unlink(temp.c_str());
        return status;
    }
    // Both files are their owner's alone (the temporary is made 0600): any account
    // that could read them would read the whole restaurant's data with any SQLite
    // client. A site that shares them with a group widens them itself.
    if (!platform::fs::commitTemporary(temp, dataFile, platform::fs::Flush::FileAndFolder))
        return Status::error("Cannot write '" + dataFile + "': " + files::errnoText());
    std::string log = formatLogFile({identifier, files::fileNameOf(dataFile)});
    if (!platform::fs::replaceFileContents(
            logFile, log, platform::fs::Flush::FileAndFolder, 0600, platform::fs::ExistingMode::Replace))
        return Status::error("Cannot write '" + logFile + "'.");
    return Status::success();
}

} // namespace platform::dbserver
