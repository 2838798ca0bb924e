#include "platform/dbserver/postgres/PgCatalogue.h"

#include "platform/dbserver/AttachChecks.h"
#include "platform/dbserver/Catalogue.h"
#include "platform/dbserver/ChangeWatch.h"
#include "platform/dbserver/DataFile.h"
#include "platform/dbserver/Files.h"
#include "platform/dbserver/LogFile.h"
#include "platform/dbserver/NetworkedInstance.h"
#include "platform/dbserver/ServerName.h"
#include "platform/dbserver/ServerTexts.h"
#include "platform/dbserver/Sqlite.h"
#include "platform/dbserver/postgres/PgAdministration.h"
#include "platform/dbserver/postgres/PgChangeTriggers.h"
#include "platform/dbserver/postgres/PgDialect.h"
#include "platform/dbserver/postgres/PgLoader.h"
#include "platform/text/Gbk.h"

#include <vector>

namespace platform::dbserver::postgres {
namespace {

// Its name: bpchar compares without regard to trailing blanks, citrim without regard to case.
constexpr const char* kCatalogueTable = "CREATE TABLE IF NOT EXISTS sysdatabases ("
                                        "name bpchar COLLATE citrim NOT NULL PRIMARY KEY, "
                                        "filename text NOT NULL, "
                                        "logfile text NOT NULL, "
                                        "identifier text NOT NULL, "
                                        "crdate text NOT NULL DEFAULT to_char(localtimestamp(0), "
                                        "'YYYY-MM-DD HH24:MI:SS'), "
                                        "pgdatabase text NOT NULL)";

// What the catalogue keeps of each database's schema: the data file's objects in the
// order SQLite made them, so that the database can be written back into that format.
constexpr const char* kSchemaTable = "CREATE TABLE IF NOT EXISTS sysschema ("
                                     "pgdatabase text NOT NULL, "
                                     "seq integer NOT NULL, "
                                     "type text NOT NULL, "
                                     "name text NOT NULL, "
                                     "sql text NOT NULL, "
                                     "PRIMARY KEY (pgdatabase, seq))";

Status run(const Session& session, const std::string& text, const Row& parameters = {})
{
    return runChecked(session, text, parameters);
}

Status failed(const Session& session, const Result& result) { return failedStatus(session, result); }

} // namespace

std::string masterDatabaseOf(std::string_view instance) { return platform::text::asciiLower(instance) + "_master"; }

Status createCatalogue(const SessionTarget& administrator, std::string_view instance)
{
    Status status;
    auto admin = Session::open(administrator, status);
    if (!admin)
        return status;
    const std::string master = masterDatabaseOf(instance);
    Result exists = admin->run("SELECT 1 FROM pg_database WHERE datname = $1", {master});
    if (!succeeded(exists))
        return failed(*admin, exists);
    if (PQntuples(exists.get()) == 0) {
        Result created = admin->run(createDatabaseText(master), {});
        if (!succeeded(created) && sqlState(created.get()) != "42P04") // made meanwhile by another
            return Status::error("The catalogue database '" + master
                + "' cannot be created: " + failureMessage(created.get(), admin->get()));
    }
    admin.reset();
    SessionTarget target = administrator;
    target.database = master;
    auto catalogue = Session::open(target, status);
    if (!catalogue)
        return status;
    if (status = createCollation(*catalogue); !status.ok())
        return status;
    if (status = run(*catalogue, kCatalogueTable); !status.ok())
        return status;
    if (status = run(*catalogue, kSchemaTable); !status.ok())
        return status;
    if (status = run(*catalogue,
            "INSERT INTO sysdatabases (name, filename, logfile, identifier, pgdatabase) "
            "VALUES ($1, '', '', '', $2) ON CONFLICT DO NOTHING",
            {std::string(Catalogue::kMasterName), master});
        !status.ok())
        return status;
    return run(*catalogue, "GRANT SELECT ON sysdatabases TO PUBLIC");
}

std::optional<CatalogueEntry> findEntry(const Session& master, std::string_view name, Status& status)
{
    Result result
        = master.run("SELECT name::text, pgdatabase, filename, logfile, identifier FROM sysdatabases WHERE name = $1",
            {std::string(name)});
    if (!succeeded(result)) {
        status = failed(master, result);
        return std::nullopt;
    }
    if (PQntuples(result.get()) == 0) {
        status = Status::notFound();
        return std::nullopt;
    }
    status = Status::success();
    std::string found = PQgetvalue(result.get(), 0, 0);
    while (!found.empty() && found.back() == ' ')
        found.pop_back();
    return CatalogueEntry{found, PQgetvalue(result.get(), 0, 1), PQgetvalue(result.get(), 0, 2),
        PQgetvalue(result.get(), 0, 3), PQgetvalue(result.get(), 0, 4)};
}

Status recordSchema(const Session& master, const std::string& pgDatabase, const std::vector<SchemaObject>& schema)
{
    if (Status status = run(master, kSchemaTable); !status.ok())
        return status;
    if (Status status = run(master, "DELETE FROM sysschema WHERE pgdatabase = $1", {pgDatabase}); !status.ok())
        return status;
    std::int64_t seq = 0;
    for (const SchemaObject& object : schema) {
        if (Status status
            = run(master, "INSERT INTO sysschema (pgdatabase, seq, type, name, sql) VALUES ($1, $2, $3, $4, $5)",
                {pgDatabase, ++seq, object.type, object.name, object.sql});
            !status.ok())
            return status;
    }
    return Status::success();
}

Status recordedSchema(const Session& master, const CatalogueEntry& entry, std::vector<SchemaObject>& schema)
{
    schema.clear();
    if (Status status = run(master, kSchemaTable); !status.ok())
        return status;
    Result rows
        = master.run("SELECT type, name, sql FROM sysschema WHERE pgdatabase = $1 ORDER BY seq", {entry.pgDatabase});
    if (!succeeded(rows))
        return failed(master, rows);
    for (int r = 0; r < PQntuples(rows.get()); ++r)
        schema.push_back({PQgetvalue(rows.get(), r, 0), PQgetvalue(rows.get(), r, 1), PQgetvalue(rows.get(), r, 2)});
    if (!schema.empty())
        return Status::success();
    // A database attached before the catalogue kept schemas: its data file's, when it is there.
    if (Status status = readSchema(entry.dataFile, schema); !status.ok())
        return Status::error("The schema that database '" + entry.name + "' was loaded with is not recorded.");
    return Status::success();
}

Status attachDatabase(const Session& master, const AdminStatement& statement)
{
    if (Status status = validName(statement.databaseName); !status.ok())
        return status;
    if (statement.dataFile.empty() || statement.logFile.empty())
        return Status::error("The attach names no data file or no log file.");
    const std::string dataFile = files::absolutePath(statement.dataFile);
    const std::string logFile = files::absolutePath(statement.logFile);
    if (dataFile == logFile)
        return Status::error("The data file and the log file are one file.");
    Status status;
    if (findEntry(master, statement.databaseName, status))
        return Status::error(texts::databaseExists(statement.databaseName));
    if (status.code == SqlCode::Error)
        return status;
    LogFileContent log;
    if (status = readLogFile(logFile, log); !status.ok())
        return status;
    if (status = checkDataFile(dataFile, log, DataFileUse::Read); !status.ok())
        return status;
    AdministrativeLock lock(master);
    if (status = lock.take(); !status.ok())
        return status;
    tidyInstance(master);
    std::string database;
    std::vector<SchemaObject> schema;
    if (status = loadNewDatabase(master, dataFile, database, schema); !status.ok()) {
        if (status.kind == ErrorKind::Unreachable)
            return status;
        return Status::error("Database '" + statement.databaseName + "' cannot be attached: " + status.errorText);
    }
    // The entry and its schema in one transaction of the catalogue.
    status = run(master, "BEGIN");
    if (status.ok()) {
        Result added = master.run("INSERT INTO sysdatabases (name, filename, logfile, identifier, pgdatabase) "
                                  "VALUES ($1, $2, $3, $4, $5)",
            {statement.databaseName, dataFile, logFile, log.identifier, database});
        if (!succeeded(added))
            status = sqlState(added.get()) == "23505" ? Status::error(texts::databaseExists(statement.databaseName))
                                                      : failed(master, added);
    }
    if (status.ok())
        status = recordSchema(master, database, schema);
    if (status.ok())
        status = run(master, "COMMIT");
    if (!status.ok()) {
        if (master.inTransaction())
            run(master, "ROLLBACK");
        run(master, "DROP DATABASE IF EXISTS " + quoteIdentifier(database) + " WITH (FORCE)");
        if (status.kind == ErrorKind::Unreachable || status.errorText.starts_with("Database '"))
            return status;
        return Status::error("Database '" + statement.databaseName + "' cannot be attached: " + status.errorText);
    }
    return Status::success();
}

Status makeAttachedChangeTriggers(const SessionTarget& administrator, std::string_view instance)
{
    SessionTarget target = administrator;
    target.database = masterDatabaseOf(instance);
    Status status;
    auto master = Session::open(target, status);
    if (!master)
        return status;
    AdministrativeLock lock(*master);
    if (status = lock.take(); !status.ok())
        return status;
    tidyInstance(*master);
    Result attached = master->run(
        "SELECT name::text, pgdatabase FROM sysdatabases WHERE pgdatabase <> $1 ORDER BY name", {target.database});
    if (!succeeded(attached))
        return failed(*master, attached);
    for (int r = 0; r < PQntuples(attached.get()); ++r) {
        std::string name = PQgetvalue(attached.get(), r, 0);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        target.database = PQgetvalue(attached.get(), r, 1);
        auto session = Session::open(target, status);
        if (session)
            status = makeChangeTriggers(*session, shopChangeTables());
        if (!status.ok())
            return status.kind == ErrorKind::Unreachable
                ? status
                : Status::error("The change triggers of database '" + name + "' cannot be made: " + status.errorText);
    }
    return Status::success();
}

} // namespace platform::dbserver::postgres

namespace platform::dbserver {

Status initialiseNetworked(
    std::string_view host, int port, std::string_view instanceName, std::string_view login, std::string_view password)
{
    const std::string serverName = std::string(host) + "\\" + std::string(instanceName);
    if (!validNetworkedInstanceName(instanceName))
        return Status::error("The instance name of a networked server is 1 to 32 letters, digits or underscores.");
    std::string error;
    auto address = resolveServerName(serverName, "", serversFilePath(), error);
    if (!address)
        return Status::error(error);
    address->port = port;
    postgres::SessionTarget target{
        serverName, *address, std::string(login), std::string(password), std::string("postgres")};
    if (Status status = postgres::createCatalogue(target, instanceName); !status.ok())
        return status;
    if (Status status = postgres::makeAttachedChangeTriggers(target, instanceName); !status.ok())
        return status;
    std::string current;
    auto recorded = resolveServerName(serverName, "", serversFilePath(), current);
    if (port != kDefaultPostgresPort || (recorded && recorded->port != port)) {
        if (!writeServerEntry(serversFilePath(), *address, error))
            return Status::error("The servers file cannot be written: " + error);
    }
    return Status::success();
}

} // namespace platform::dbserver
