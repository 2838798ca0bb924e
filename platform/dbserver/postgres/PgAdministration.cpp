#include "platform/dbserver/postgres/PgAdministration.h"

#include "platform/dbserver/AttachChecks.h"
#include "platform/dbserver/Catalogue.h"
#include "platform/dbserver/DataFile.h"
#include "platform/dbserver/DiskFault.h"
#include "platform/dbserver/Files.h"
#include "platform/dbserver/LogFile.h"
#include "platform/dbserver/ServerTexts.h"
#include "platform/dbserver/Sqlite.h"
#include "platform/dbserver/postgres/PgAddedSchema.h"
#include "platform/dbserver/postgres/PgCatalogue.h"
#include "platform/dbserver/postgres/PgLoader.h"
#include "platform/fs/AtomicFile.h"
#include "platform/text/Gbk.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

namespace platform::dbserver::postgres {
namespace {

// The advisory lock's key in the catalogue database.
constexpr std::int64_t kAdministrationLockKey = 0x464f4841444d;
// A session that has just ended may still be listed while its backend exits: the
// check of a database in use gives it this long.
constexpr auto kEndingSessionGrace = std::chrono::milliseconds(500);
constexpr auto kRecheckPause = std::chrono::milliseconds(25);

bool isMasterName(std::string_view name) { return sqlite::compareText(name, Catalogue::kMasterName) == 0; }

// The entry of an attached database, or the refusal.
std::optional<CatalogueEntry> attachedEntry(const Session& master, const std::string& name, Status& status)
{
    auto entry = findEntry(master, name, status);
    if (!entry && status.code == SqlCode::NotFound)
        status = Status::error("Database '" + name + "' does not exist.");
    return entry;
}

// Whether a client session other than the backend `except` uses the database; a
// session that is ending is given kEndingSessionGrace to go.
Status checkNotInUse(const Session& master, const CatalogueEntry& entry, std::string_view action, int except = 0)
{
    const auto deadline = std::chrono::steady_clock::now() + kEndingSessionGrace;
    for (;;) {
        Result others = master.run("SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND backend_type = "
                                   "'client backend' AND pid <> $2",
            {entry.pgDatabase, std::int64_t{except}});
        if (!succeeded(others))
            return failedStatus(master, others);
        if (std::string_view(PQgetvalue(others.get(), 0, 0)) == "0")
            return Status::success();
        if (std::chrono::steady_clock::now() >= deadline)
            return Status::error(texts::inUse(entry.name, action));
        std::this_thread::sleep_for(kRecheckPause);
    }
}

Status allowConnections(const Session& master, const std::string& pgDatabase, bool allow)
{
    return runChecked(
        master, "ALTER DATABASE " + quoteIdentifier(pgDatabase) + " ALLOW_CONNECTIONS " + (allow ? "true" : "false"));
}

// No new session of the database may start while it lasts; unless disarmed, the
// database takes sessions again when it ends (a failure left it attached).
class NoNewSessions {
public:
    NoNewSessions(const Session& master, std::string pgDatabase)
        : m_master(master)
        , m_database(std::move(pgDatabase))
    {
    }
    ~NoNewSessions()
    {
        if (m_armed)
            allowConnections(m_master, m_database, true);
    }
    NoNewSessions(const NoNewSessions&) = delete;
    NoNewSessions& operator=(const NoNewSessions&) = delete;
    Status begin()
    {
        Status status = allowConnections(m_master, m_database, false);
        m_armed = status.ok();
        return status;
    }
    void disarm() { m_armed = false; }

private:
    const Session& m_master;
    std::string m_database;
    bool m_armed = false;
};

// A session of its own on the entry's database.
std::unique_ptr<Session> openDatabase(const Session& master, const CatalogueEntry& entry, Status& status)
{
    SessionTarget target = master.target();
    target.database = entry.pgDatabase;
    return Session::open(target, status);
}

// The database's rows, in one snapshot of `session`, written into the temporary
// `temp` (see writeDataFile).
Status writeSnapshot(const Session& session, const Session& master, const CatalogueEntry& entry,
    const std::string& temp, const std::string& target)
{
    std::vector<SchemaObject> schema;
    if (Status status = recordedSchema(master, entry, schema); !status.ok())
        return status;
    if (Status status = runChecked(session, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"); !status.ok())
        return status;
    // And what programs changed in it since it was loaded, as this snapshot sees it.
    Status status = applyRecordedChanges(session, schema);
    if (status.ok())
        status = writeDataFile(session, schema, entry.identifier, temp, target);
    if (status.ok())
        status = runChecked(session, "COMMIT");
    else if (session.alive())
        runChecked(session, "ROLLBACK");
    return status;
}

std::string diskReason(const std::string& path) { return disk::reasonFor(errno, path); }

// Drops the catalogue row of the entry (and its recorded schema) in one transaction.
Status removeEntry(const Session& master, const CatalogueEntry& entry)
{
    Status status = runChecked(master, "BEGIN");
    if (status.ok())
        status = runChecked(master, "DELETE FROM sysdatabases WHERE name = $1", {entry.name});
    if (status.ok())
        status = runChecked(master, "DELETE FROM sysschema WHERE pgdatabase = $1", {entry.pgDatabase});
    if (status.ok())
        status = runChecked(master, "COMMIT");
    if (!status.ok() && master.alive() && master.inTransaction())
        runChecked(master, "ROLLBACK");
    return status;
}

Status dropDatabase(const Session& master, const std::string& pgDatabase)
{
    return runChecked(master, "DROP DATABASE IF EXISTS " + quoteIdentifier(pgDatabase) + " WITH (FORCE)");
}

// The restore's checks of the backup's content, on the file itself (the copy is made
// by loading it): its checksum, then SQLite's check of its structure (the quick one
// beside a checksum, else the full one, its only guard).
Status checkBackupContent(const std::string& source, const std::string& path, const CatalogueEntry& entry,
    const datafile::BackupIdentity& identity)
{
    std::string reason;
    if (identity.checksum && !backupchecksum::matches(source, *identity.checksum, reason))
        return Status::error(texts::damagedBackup(path, reason));
    bool damaged = false;
    const auto check = identity.checksum ? datafile::StructureCheck::Quick : datafile::StructureCheck::Full;
    if (!datafile::checkStructure(source, check, damaged, reason))
        return Status::error(damaged ? texts::damagedBackup(path, reason) : texts::restoreFailed(entry.name, reason));
    return Status::success();
}

// The database attached with the file `path`, when one is.
std::optional<std::string> databaseUsingFile(const Session& master, const std::string& path)
{
    Result rows = master.run("SELECT name::text FROM sysdatabases WHERE filename = $1 OR logfile = $1", {path});
    if (!succeeded(rows) || PQntuples(rows.get()) == 0)
        return std::nullopt;
    std::string name = PQgetvalue(rows.get(), 0, 0);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

} // namespace

AdministrativeLock::~AdministrativeLock()
{
    if (m_held && m_master.alive())
        runChecked(m_master, "SELECT pg_advisory_unlock(" + std::to_string(kAdministrationLockKey) + ")");
}

Status AdministrativeLock::take()
{
    Result result = m_master.run("SELECT pg_advisory_lock(" + std::to_string(kAdministrationLockKey) + ")", {});
    if (succeeded(result)) {
        m_held = true;
        return Status::success();
    }
    if (sqlState(result.get()) == "55P03")
        return Status::locked("Another administrative statement is running on server '" + m_master.target().serverName
            + "'; run the statement again when it is done.");
    return failedStatus(m_master, result);
}

bool AdministrativeLock::tryTake()
{
    Result result = m_master.run("SELECT pg_try_advisory_lock(" + std::to_string(kAdministrationLockKey) + ")", {});
    m_held = succeeded(result) && std::string_view(PQgetvalue(result.get(), 0, 0)) == "t";
    return m_held;
}

void tidyInstance(const Session& master)
{
    const std::string instance = platform::text::asciiLower(master.target().address.instance);
    Result orphans = master.run("SELECT datname::text FROM pg_database WHERE datname::text ~ ('^' || $1 || "
                                "'_[0-9a-f]{16}$') AND datname::text NOT IN (SELECT pgdatabase FROM sysdatabases)",
        {instance});
    if (succeeded(orphans)) {
        for (int r = 0; r < PQntuples(orphans.get()); ++r)
            dropDatabase(master, PQgetvalue(orphans.get(), r, 0));
    }
    Result closed = master.run("SELECT d.datname::text FROM pg_database d JOIN sysdatabases s ON s.pgdatabase = "
                               "d.datname::text WHERE NOT d.datallowconn",
        {});
    if (succeeded(closed)) {
        for (int r = 0; r < PQntuples(closed.get()); ++r)
            allowConnections(master, PQgetvalue(closed.get(), r, 0), true);
    }
    runChecked(master, "DELETE FROM sysschema WHERE pgdatabase NOT IN (SELECT pgdatabase FROM sysdatabases)");
}

bool allowAgainIfIdle(const Session& master, const std::string& pgDatabase)
{
    AdministrativeLock lock(master);
    if (!lock.tryTake())
        return false;
    Result named = master.run("SELECT 1 FROM sysdatabases WHERE pgdatabase = $1", {pgDatabase});
    if (!succeeded(named) || PQntuples(named.get()) == 0)
        return false;
    return allowConnections(master, pgDatabase, true).ok();
}

// How a detach and a restore begin: not the master, the instance's administrative lock
// taken into `lock`, what a cut-short statement left tidied, and the database attached and
// used by no session. The entry, or null with `status` saying why.
std::optional<CatalogueEntry> entryToChange(
    const Session& master, AdministrativeLock& lock, const std::string& name, std::string_view action, Status& status)
{
    if (isMasterName(name)) {
        status = Status::error(
            std::string("The master database cannot be ") + (action == "detach" ? "detached." : "restored."));
        return std::nullopt;
    }
    if (status = lock.take(); !status.ok())
        return std::nullopt;
    tidyInstance(master);
    auto entry = attachedEntry(master, name, status);
    if (entry && !(status = checkNotInUse(master, *entry, action)).ok())
        return std::nullopt;
    return entry;
}

Status detachDatabase(const Session& master, const std::string& name)
{
    AdministrativeLock lock(master);
    Status status;
    auto entry = entryToChange(master, lock, name, "detach", status);
    if (!entry)
        return status;
    auto failed = [&](const std::string& reason) {
        return Status::error("Database '" + entry->name + "' cannot be detached: " + texts::asSentence(reason));
    };
    // The detach's own session, opened before no other may start.
    auto session = openDatabase(master, *entry, status);
    if (!session)
        return status;
    NoNewSessions closed(master, entry->pgDatabase);
    if (status = closed.begin(); !status.ok())
        return status;
    if (status = checkNotInUse(master, *entry, "detach", PQbackendPID(session->get())); !status.ok())
        return status;
    std::string temp = platform::fs::createTemporaryBeside(entry->dataFile);
    if (temp.empty())
        return failed("cannot create a file beside '" + entry->dataFile + "': " + diskReason(entry->dataFile));
    status = writeSnapshot(*session, master, *entry, temp, entry->dataFile);
    session.reset();
    if (!status.ok()) {
        files::removeTemporary(temp);
        return status.kind == ErrorKind::Unreachable ? status : failed(status.errorText);
    }
    // A data file that is there keeps its owner, group and mode where this process may
    // give them; else the new one is this account's alone (0600).
    std::error_code missing;
    if (std::filesystem::exists(entry->dataFile, missing))
        platform::fs::takeOwnerAndMode(temp, entry->dataFile);
    if (!platform::fs::commitTemporary(temp, entry->dataFile, platform::fs::Flush::FileAndFolder))
        return failed("cannot write '" + entry->dataFile + "': " + diskReason(entry->dataFile));
    const std::string log = formatLogFile({entry->identifier, files::fileNameOf(entry->dataFile)});
    if (!platform::fs::replaceFileContents(entry->logFile, log, platform::fs::Flush::FileAndFolder, 0600))
        return failed("cannot write '" + entry->logFile + "': " + diskReason(entry->logFile));
    if (status = removeEntry(master, *entry); !status.ok())
        return status.kind == ErrorKind::Unreachable ? status : failed(status.errorText);
    closed.disarm();
    // The entry is gone: a database the drop leaves (the server stopped) is dropped by
    // the next administrative statement.
    dropDatabase(master, entry->pgDatabase);
    return Status::success();
}

Status backupDatabase(const Session& master, const std::string& name, const std::string& path)
{
    if (isMasterName(name))
        return Status::error("The master database of a networked server is its catalogue: it is not backed up.");
    Status status;
    auto entry = attachedEntry(master, name, status);
    if (!entry)
        return status;
    if (path.empty())
        return Status::error("The backup names no file.");
    const std::string target = files::absolutePath(path);
    if (auto owner = databaseUsingFile(master, target))
        return Status::error("Cannot back up to '" + path + "': it is a file of the database '" + *owner + "'.");
    auto session = openDatabase(master, *entry, status);
    if (!session)
        return status;
    std::string temp = platform::fs::createTemporaryBeside(target);
    if (temp.empty())
        return Status::error("Cannot open backup device '" + path + "': " + diskReason(target) + ".");
    status = writeSnapshot(*session, master, *entry, temp, target);
    session.reset();
    std::string error;
    if (status.ok() && !datafile::markBackup(temp, entry->name, error))
        status = Status::error(error);
    if (!status.ok()) {
        files::removeTemporary(temp);
        if (status.kind == ErrorKind::Unreachable)
            return status;
        status.errorText = texts::backupFailed(entry->name, status.errorText);
        return status;
    }
    // Reported done only once the copy, its name and its folder are on the disk.
    if (!platform::fs::commitTemporary(temp, target, platform::fs::Flush::FileAndFolder))
        return Status::error("Cannot write backup device '" + path + "': " + diskReason(target) + ".");
    return Status::success();
}

Status restoreDatabase(const Session& master, const std::string& name, const std::string& path)
{
    AdministrativeLock lock(master);
    Status status;
    auto entry = entryToChange(master, lock, name, "restore", status);
    if (!entry)
        return status;
    const std::string source = files::absolutePath(path);
    if (auto owner = databaseUsingFile(master, source))
        return Status::error("Cannot restore from '" + path + "': it is a file of the database '" + *owner + "'.");
    datafile::BackupIdentity identity;
    if (status = checkBackupBelongs(path, source, entry->name, entry->identifier, identity); !status.ok())
        return status;
    if (status = checkBackupContent(source, path, *entry, identity); !status.ok())
        return status;
    NoNewSessions closed(master, entry->pgDatabase);
    if (status = closed.begin(); !status.ok())
        return status;
    if (status = checkNotInUse(master, *entry, "restore"); !status.ok())
        return status;
    std::string loaded;
    std::vector<SchemaObject> schema;
    if (status = loadNewDatabase(master, source, loaded, schema); !status.ok())
        return status.kind == ErrorKind::Unreachable
            ? status
            : Status::error(texts::restoreFailed(entry->name, status.errorText));
    // The swap, in one transaction of the catalogue.
    status = runChecked(master, "BEGIN");
    if (status.ok())
        status = runChecked(master, "UPDATE sysdatabases SET pgdatabase = $1 WHERE name = $2", {loaded, entry->name});
    if (status.ok())
        status = runChecked(master, "DELETE FROM sysschema WHERE pgdatabase = $1", {entry->pgDatabase});
    if (status.ok())
        status = recordSchema(master, loaded, schema);
    if (status.ok())
        status = runChecked(master, "COMMIT");
    if (!status.ok()) {
        if (master.alive() && master.inTransaction())
            runChecked(master, "ROLLBACK");
        dropDatabase(master, loaded);
        return status.kind == ErrorKind::Unreachable
            ? status
            : Status::error(texts::restoreFailed(entry->name, status.errorText));
    }
    closed.disarm();
    dropDatabase(master, entry->pgDatabase);
    return Status::success();
}

} // namespace platform::dbserver::postgres
