#include "platform/dbserver/Catalogue.h"

#include "platform/dbserver/DiskFault.h"
#include "platform/dbserver/PasswordHash.h"
#include "platform/dbserver/ServerTexts.h"
#include "platform/dbserver/Sqlite.h"

namespace platform::dbserver {
namespace {

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS sysdatabases (
    name TEXT NOT NULL COLLATE CITRIM PRIMARY KEY,
    filename TEXT NOT NULL,
    logfile TEXT NOT NULL,
    identifier TEXT NOT NULL,
    crdate TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);
CREATE TABLE IF NOT EXISTS syslogins (
    name TEXT NOT NULL COLLATE CITRIM PRIMARY KEY,
    password TEXT NOT NULL
);
)";

Status openFailure(std::string_view what, const std::string& detail)
{
    return Status::error("The server's catalogue cannot be " + std::string(what) + ": " + detail);
}

// Every handle on the catalogue is opened for writing, the readers' too: a writer of
// the catalogue killed inside its transaction (kill -9, a power cut) leaves a hot
// journal, which SQLite rolls back at the next read only through a handle that may
// write; a read-only one fails on it, and so every connection would. A read needs no
// room still (a rollback journal), and a file system that takes no writes opens read-only.
sqlite::Db openCatalogue(const std::string& catalogue, sqlite::OpenMode mode, Status& status)
{
    std::string error;
    sqlite::Db db = sqlite::open(catalogue, mode, error);
    if (!db)
        status = openFailure("opened", error);
    return db;
}

Status step(sqlite3* db, std::string_view sql, const Row& parameters)
{
    std::string error;
    sqlite::Statement statement = sqlite::prepare(db, sql, error);
    if (!statement)
        return Status::error(error);
    for (size_t i = 0; i < parameters.size(); ++i)
        sqlite::bind(statement.get(), static_cast<int>(i + 1), parameters[i]);
    int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return openFailure("changed", disk::reasonFor(db));
    return Status::success();
}

} // namespace

std::string Catalogue::pathIn(const std::string& instanceFolder) { return instanceFolder + "/master.db"; }

Status Catalogue::create(const std::string& catalogue)
{
    Status status;
    sqlite::Db db = openCatalogue(catalogue, sqlite::OpenMode::Create, status);
    if (!db)
        return status;
    std::string error;
    // A rollback journal rather than a write-ahead log: a reader then needs no file
    // beside the catalogue and no room on its disk, so connecting and listing go on
    // on a full disk. Writes are rare (attach, detach, passwords) and brief. A
    // catalogue of an older set-up leaves its log here, when nothing has it open.
    sqlite3_busy_timeout(db.get(), 0);
    sqlite::exec(db.get(), "PRAGMA journal_mode=DELETE", error);
    sqlite3_busy_timeout(db.get(), sqlite::kBusyTimeoutMs);
    if (!sqlite::exec(db.get(), kSchema, error))
        return openFailure("created", disk::reasonFor(db.get()));
    return step(db.get(),
        "INSERT OR IGNORE INTO sysdatabases (name, filename, logfile, identifier) VALUES (?, ?, '', '')",
        {std::string(kMasterName), catalogue});
}

Status Catalogue::setLogin(const std::string& catalogue, std::string_view login, std::string_view password)
{
    auto hash = hashPassword(password);
    if (!hash)
        return Status::error("The password cannot be hashed on this system.");
    Status status;
    sqlite::Db db = openCatalogue(catalogue, sqlite::OpenMode::ReadWrite, status);
    if (!db)
        return status;
    return step(db.get(),
        "INSERT INTO syslogins (name, password) VALUES (?, ?) "
        "ON CONFLICT (name) DO UPDATE SET password = excluded.password",
        {std::string(login), *hash});
}

Status Catalogue::checkLogin(const std::string& catalogue, std::string_view login, std::string_view password)
{
    Status status;
    sqlite::Db db = openCatalogue(catalogue, sqlite::OpenMode::ReadWrite, status);
    if (!db)
        return status;
    std::string error;
    auto hash
        = sqlite::queryText(db.get(), "SELECT password FROM syslogins WHERE name = ?", {std::string(login)}, error);
    if (!error.empty())
        return openFailure("read", disk::reasonFor(db.get()));
    // One text for an unknown login and a wrong password: neither is told apart.
    if (!hash || !passwordMatches(password, *hash))
        return Status::error(texts::loginFailed(login));
    return Status::success();
}

std::optional<Catalogue::Entry> Catalogue::find(const std::string& catalogue, std::string_view name, Status& status)
{
    sqlite::Db db = openCatalogue(catalogue, sqlite::OpenMode::ReadWrite, status);
    if (!db)
        return std::nullopt;
    std::string error;
    sqlite::Statement statement = sqlite::prepare(
        db.get(), "SELECT name, filename, logfile, identifier FROM sysdatabases WHERE name = ?", error);
    if (!statement) {
        status = openFailure("read", disk::reasonFor(db.get()));
        return std::nullopt;
    }
    sqlite::bind(statement.get(), 1, std::string(name));
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) {
        status = Status::notFound();
        return std::nullopt;
    }
    if (rc != SQLITE_ROW) {
        status = openFailure("read", disk::reasonFor(db.get()));
        return std::nullopt;
    }
    status = Status::success();
    return Entry{toText(sqlite::column(statement.get(), 0)), toText(sqlite::column(statement.get(), 1)),
        toText(sqlite::column(statement.get(), 2)), toText(sqlite::column(statement.get(), 3))};
}

Status Catalogue::add(const std::string& catalogue, const Entry& entry)
{
    Status status;
    sqlite::Db db = openCatalogue(catalogue, sqlite::OpenMode::ReadWrite, status);
    if (!db)
        return status;
    std::string error;
    std::string ignoredError;
    if (!sqlite::exec(db.get(), "BEGIN IMMEDIATE", error))
        return openFailure("changed", disk::reasonFor(db.get()));
    auto taken = sqlite::queryText(db.get(),
        "SELECT name FROM sysdatabases WHERE name = ? OR filename = ? OR logfile = ? "
        "OR filename = ? OR logfile = ?",
        {entry.name, entry.dataFile, entry.logFile, entry.logFile, entry.dataFile}, error);
    if (!error.empty() || taken) {
        error = disk::reasonFor(db.get());
        sqlite::exec(db.get(), "ROLLBACK", ignoredError);
        if (taken)
            return Status::error("Database '" + entry.name
                + "' cannot be attached: the name or a file is in use by "
                  "the database '"
                + *taken + "'.");
        return openFailure("read", error);
    }
    status = step(db.get(), "INSERT INTO sysdatabases (name, filename, logfile, identifier) VALUES (?, ?, ?, ?)",
        {entry.name, entry.dataFile, entry.logFile, entry.identifier});
    if (status.ok() && !sqlite::exec(db.get(), "COMMIT", error))
        status = openFailure("changed", disk::reasonFor(db.get()));
    if (!status.ok())
        sqlite::exec(db.get(), "ROLLBACK", ignoredError);
    return status;
}

Status Catalogue::remove(const std::string& catalogue, std::string_view name)
{
    Status status;
    sqlite::Db db = openCatalogue(catalogue, sqlite::OpenMode::ReadWrite, status);
    if (!db)
        return status;
    return step(db.get(), "DELETE FROM sysdatabases WHERE name = ?", {std::string(name)});
}

} // namespace platform::dbserver

namespace platform::dbserver {

std::optional<std::string> Catalogue::databaseUsingFile(const std::string& catalogue, const std::string& path)
{
    Status status;
    sqlite::Db db = openCatalogue(catalogue, sqlite::OpenMode::ReadWrite, status);
    if (!db)
        return std::nullopt;
    std::string error;
    return sqlite::queryText(
        db.get(), "SELECT name FROM sysdatabases WHERE filename = ? OR logfile = ?", {path, path}, error);
}

} // namespace platform::dbserver
