#include "platform/dbserver/postgres/PgCatalogue.h"

#include "platform/dbserver/AttachChecks.h"
#include "platform/dbserver/Catalogue.h"
#include "platform/dbserver/DataFile.h"
#include "platform/dbserver/Files.h"
#include "platform/dbserver/LogFile.h"
#include "platform/dbserver/NetworkedInstance.h"
#include "platform/dbserver/ServerName.h"
#include "platform/dbserver/ServerTexts.h"
#include "platform/dbserver/Sqlite.h"
#include "platform/dbserver/postgres/PgDialect.h"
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

bool succeeded(const Result& result)
{
    const ExecStatusType state = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    return state == PGRES_COMMAND_OK || state == PGRES_TUPLES_OK;
}

Status failed(const Session& session, const Result& result)
{
    if (connectionLost(session, result.get()))
        return Status::unreachable(texts::connectionLost(session.target().serverName));
    return Status::error(failureMessage(result.get(), session.get()));
}

Status run(const Session& session, const std::string& text, const Row& parameters = {})
{
    Result result = session.run(text, parameters);
    return succeeded(result) ? Status::success() : failed(session, result);
}

std::string createDatabaseText(const std::string& name)
{
    return "CREATE DATABASE " + quoteIdentifier(name)
        + " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'";
}

Status createCollation(const Session& session)
{
    for (const std::string& statement : collationStatements()) {
        if (Status status = run(session, statement); !status.ok())
            return status;
    }
    return Status::success();
}

struct SchemaObject {
    std::string type;
    std::string name;
    std::string sql;
};

// The rows of one table of the data file copied into the new database: one
// prepared INSERT, each value bound (a blob as bytes, the rest as text).
Status copyRows(const Session& session, sqlite3* source, const std::string& table)
{
    std::string error;
    sqlite::Statement select = sqlite::prepare(source, "SELECT * FROM \"" + table + "\"", error);
    if (!select)
        return Status::error("The table '" + table + "' of the data file cannot be read: " + error);
    const int columns = sqlite3_column_count(select.get());
    std::string insert = "INSERT INTO " + quoteIdentifier(table) + " (";
    std::string values;
    for (int c = 0; c < columns; ++c) {
        insert += (c ? ", " : "") + quoteIdentifier(sqlite3_column_name(select.get(), c));
        values += (c ? ", $" : "$") + std::to_string(c + 1);
    }
    insert += ") VALUES (" + values + ")";
    Result prepared(PQprepare(session.get(), "copy_row", insert.c_str(), columns, nullptr));
    if (!succeeded(prepared))
        return failed(session, prepared);
    std::vector<const char*> cells(static_cast<size_t>(columns));
    std::vector<int> lengths(static_cast<size_t>(columns));
    std::vector<int> formats(static_cast<size_t>(columns));
    std::vector<std::string> texts(static_cast<size_t>(columns));
    int rc;
    Status status;
    while (status.ok() && (rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const size_t i = static_cast<size_t>(c);
            const int type = sqlite3_column_type(select.get(), c);
            formats[i] = type == SQLITE_BLOB ? 1 : 0;
            if (type == SQLITE_NULL) {
                cells[i] = nullptr;
                continue;
            }
            const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(select.get(), c)
                                                    : static_cast<const void*>(sqlite3_column_text(select.get(), c));
            texts[i].assign(static_cast<const char*>(bytes ? bytes : ""),
                static_cast<size_t>(sqlite3_column_bytes(select.get(), c)));
            cells[i] = texts[i].c_str();
            lengths[i] = static_cast<int>(texts[i].size());
        }
        Result result(
            PQexecPrepared(session.get(), "copy_row", columns, cells.data(), lengths.data(), formats.data(), 0));
        if (!succeeded(result))
            status = failed(session, result);
    }
    run(session, "DEALLOCATE copy_row");
    if (status.ok() && rc != SQLITE_DONE)
        status
            = Status::error("The table '" + table + "' of the data file cannot be read: " + sqlite::errorText(source));
    return status;
}

// Columns that number themselves continue after the rows copied in.
Status advanceSequences(const Session& session)
{
    Result columns = session.run("SELECT table_name::text, column_name::text FROM information_schema.columns "
                                 "WHERE table_schema = 'public' AND (is_identity = 'YES' OR column_default LIKE "
                                 "'nextval(%')",
        {});
    if (!succeeded(columns))
        return failed(session, columns);
    for (int r = 0; r < PQntuples(columns.get()); ++r) {
        const std::string table = PQgetvalue(columns.get(), r, 0);
        const std::string column = PQgetvalue(columns.get(), r, 1);
        const std::string text = "SELECT setval(pg_get_serial_sequence($1, $2), COALESCE((SELECT max("
            + quoteIdentifier(column) + ") FROM " + quoteIdentifier(table) + "), 0) + 1, false)";
        if (Status status = run(session, text, {quoteIdentifier(table), column}); !status.ok())
            return status;
    }
    return Status::success();
}

// The new database made what the data file is: its tables, their rows, then the
// indexes (faster built once over all rows), views and triggers.
Status fill(const Session& session, const std::string& dataFile)
{
    std::string error;
    sqlite::Db source = sqlite::open(dataFile, sqlite::OpenMode::ReadOnly, error);
    if (!source)
        return Status::error("The data file '" + dataFile + "' cannot be opened: " + error);
    if (Status status = createCollation(session); !status.ok())
        return status;
    std::vector<SchemaObject> objects;
    {
        sqlite::Statement list = sqlite::prepare(source.get(),
            "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE "
            "'\\' "
            "ORDER BY rowid",
            error);
        if (!list)
            return Status::error("The schema of the data file cannot be read: " + error);
        while (sqlite3_step(list.get()) == SQLITE_ROW) {
            auto text = [&](int c) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), c));
                return std::string(value ? value : "");
            };
            if (platform::text::equalsIgnoringAsciiCase(text(1), datafile::kIdentityTable))
                continue;
            objects.push_back({text(0), text(1), text(2)});
        }
    }
    auto create = [&](std::string_view type) -> Status {
        for (const SchemaObject& object : objects) {
            if (object.type != type)
                continue;
            std::string reason;
            auto statement = schemaStatement(object.sql, reason);
            if (!statement)
                return Status::error("The " + object.type + " '" + object.name + "' cannot be made: " + reason);
            if (Status status = run(session, *statement); !status.ok())
                return Status::error(
                    "The " + object.type + " '" + object.name + "' cannot be made: " + status.errorText);
        }
        return Status::success();
    };
    if (Status status = create("table"); !status.ok())
        return status;
    if (Status status = run(session, "BEGIN"); !status.ok())
        return status;
    for (const SchemaObject& object : objects) {
        if (object.type != "table")
            continue;
        if (Status status = copyRows(session, source.get(), object.name); !status.ok()) {
            run(session, "ROLLBACK");
            return Status::error("The rows of table '" + object.name + "' cannot be copied: " + status.errorText);
        }
    }
    if (Status status = run(session, "COMMIT"); !status.ok())
        return status;
    for (std::string_view type : {"index", "view", "trigger"}) {
        if (Status status = create(type); !status.ok())
            return status;
    }
    return advanceSequences(session);
}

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
    Result result = master.run("SELECT name::text, pgdatabase FROM sysdatabases WHERE name = $1", {std::string(name)});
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
    return CatalogueEntry{found, PQgetvalue(result.get(), 0, 1)};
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
    const std::string id = newIdentifier();
    if (id.size() < 16)
        return Status::error("The system has no randomness to name the new database with.");
    const SessionTarget& target = master.target();
    const std::string database = platform::text::asciiLower(target.address.instance) + "_" + id.substr(0, 16);
    if (status = run(master, createDatabaseText(database)); !status.ok())
        return Status::error("Database '" + statement.databaseName + "' cannot be created: " + status.errorText);
    SessionTarget inside = target;
    inside.database = database;
    auto session = Session::open(inside, status);
    if (session)
        status = fill(*session, dataFile);
    session.reset();
    if (status.ok()) {
        Result added = master.run("INSERT INTO sysdatabases (name, filename, logfile, identifier, pgdatabase) "
                                  "VALUES ($1, $2, $3, $4, $5)",
            {statement.databaseName, dataFile, logFile, log.identifier, database});
        if (!succeeded(added))
            status = sqlState(added.get()) == "23505" ? Status::error(texts::databaseExists(statement.databaseName))
                                                      : failed(master, added);
    }
    if (!status.ok()) {
        run(master, "DROP DATABASE IF EXISTS " + quoteIdentifier(database) + " WITH (FORCE)");
        if (status.kind == ErrorKind::Unreachable || status.errorText.starts_with("Database '"))
            return status;
        return Status::error("Database '" + statement.databaseName + "' cannot be attached: " + status.errorText);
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
    std::string current;
    auto recorded = resolveServerName(serverName, "", serversFilePath(), current);
    if (port != kDefaultPostgresPort || (recorded && recorded->port != port)) {
        if (!writeServerEntry(serversFilePath(), *address, error))
            return Status::error("The servers file cannot be written: " + error);
    }
    return Status::success();
}

} // namespace platform::dbserver
