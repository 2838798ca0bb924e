#include "platform/dbserver/postgres/PgLoader.h"

#include "platform/dbserver/ChangeWatch.h"
#include "platform/dbserver/DataFile.h"
#include "platform/dbserver/DiskFault.h"
#include "platform/dbserver/LogFile.h"
#include "platform/dbserver/Sqlite.h"
#include "platform/dbserver/postgres/PgCells.h"
#include "platform/dbserver/postgres/PgChangeTriggers.h"
#include "platform/dbserver/postgres/PgDialect.h"
#include "platform/dbserver/postgres/PgExpression.h"
#include "platform/text/Gbk.h"

#include <algorithm>

namespace platform::dbserver::postgres {
namespace {

// Rows sent in one INSERT (fewer for wide tables: a statement takes at most 65535 values).
constexpr int kRowsPerInsert = 200;
constexpr int kValuesPerInsert = 30000;
// Rows read from PostgreSQL at a time when a data file is written.
constexpr int kRowsPerFetch = 2000;

bool leftOut(const std::string& name)
{
    return platform::text::equalsIgnoringAsciiCase(name, datafile::kIdentityTable)
        || platform::text::equalsIgnoringAsciiCase(name, datafile::kBackupTable);
}

// The rows of one table of the data file copied into the new database, many rows to
// an INSERT, each value bound (a blob as bytes, the rest as text). The names go to
// PostgreSQL as its tables were made from the data file's schema: in lower case.
Status copyRows(const Session& session, sqlite3* source, const std::string& table)
{
    std::string error;
    sqlite::Statement select = sqlite::prepare(source, "SELECT * FROM " + quoteIdentifier(table), error);
    if (!select)
        return Status::error("The table '" + table + "' of the data file cannot be read: " + error);
    const int columns = sqlite3_column_count(select.get());
    if (columns == 0)
        return Status::success();
    const int batch = std::max(1, std::min(kRowsPerInsert, kValuesPerInsert / columns));
    std::string head = "INSERT INTO " + postgresQuotedName(table) + " (";
    for (int c = 0; c < columns; ++c)
        head += (c ? ", " : "") + postgresQuotedName(sqlite3_column_name(select.get(), c));
    head += ") VALUES ";
    auto insertText = [&](int rows) {
        std::string text = head;
        int n = 0;
        for (int r = 0; r < rows; ++r) {
            text += r ? ", (" : "(";
            for (int c = 0; c < columns; ++c)
                text += (c ? ", $" : "$") + std::to_string(++n);
            text += ")";
        }
        return text;
    };
    const std::string fullBatch = insertText(batch);
    std::vector<std::string> texts;
    std::vector<char> nulls;
    std::vector<int> lengths;
    std::vector<int> formats;
    int pending = 0;
    auto send = [&]() -> Status {
        if (pending == 0)
            return Status::success();
        std::vector<const char*> cells(texts.size());
        for (size_t i = 0; i < texts.size(); ++i)
            cells[i] = nulls[i] ? nullptr : texts[i].data();
        const std::string text = pending == batch ? fullBatch : insertText(pending);
        Result result(PQexecParams(session.get(), text.c_str(), static_cast<int>(cells.size()), nullptr, cells.data(),
            lengths.data(), formats.data(), 0));
        texts.clear();
        nulls.clear();
        lengths.clear();
        formats.clear();
        pending = 0;
        return succeeded(result) ? Status::success() : failedStatus(session, result);
    };
    int rc;
    Status status;
    while (status.ok() && (rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const int type = sqlite3_column_type(select.get(), c);
            const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(select.get(), c)
                                                    : static_cast<const void*>(sqlite3_column_text(select.get(), c));
            texts.emplace_back(static_cast<const char*>(bytes ? bytes : ""),
                type == SQLITE_NULL ? 0 : static_cast<size_t>(sqlite3_column_bytes(select.get(), c)));
            nulls.push_back(type == SQLITE_NULL ? 1 : 0);
            lengths.push_back(static_cast<int>(texts.back().size()));
            formats.push_back(type == SQLITE_BLOB ? 1 : 0);
        }
        if (++pending == batch)
            status = send();
    }
    if (status.ok() && rc != SQLITE_DONE)
        return Status::error("The table '" + table + "' of the data file cannot be read: " + sqlite::errorText(source));
    if (status.ok())
        status = send();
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
        return failedStatus(session, columns);
    for (int r = 0; r < PQntuples(columns.get()); ++r) {
        const std::string table = PQgetvalue(columns.get(), r, 0);
        const std::string column = PQgetvalue(columns.get(), r, 1);
        const std::string text = "SELECT setval(pg_get_serial_sequence($1, $2), COALESCE((SELECT max("
            + quoteIdentifier(column) + ") FROM " + quoteIdentifier(table) + "), 0) + 1, false)";
        if (Status status = runChecked(session, text, {quoteIdentifier(table), column}); !status.ok())
            return status;
    }
    return Status::success();
}

// The new database made what the data file is: its tables, their rows, then the
// indexes (faster built once over all rows), views and triggers.
Status fill(const Session& session, sqlite3* source, const std::vector<SchemaObject>& objects)
{
    if (Status status = createCollation(session); !status.ok())
        return status;
    auto create = [&](std::string_view type) -> Status {
        for (const SchemaObject& object : objects) {
            if (object.type != type)
                continue;
            std::string reason;
            auto statement = schemaStatement(object.sql, reason);
            if (!statement)
                return Status::error("The " + object.type + " '" + object.name + "' cannot be made: " + reason);
            if (Status status = runChecked(session, *statement); !status.ok())
                return Status::error(
                    "The " + object.type + " '" + object.name + "' cannot be made: " + status.errorText);
        }
        return Status::success();
    };
    if (Status status = create("table"); !status.ok())
        return status;
    if (Status status = runChecked(session, "BEGIN"); !status.ok())
        return status;
    for (const SchemaObject& object : objects) {
        if (object.type != "table")
            continue;
        if (Status status = copyRows(session, source, object.name); !status.ok()) {
            runChecked(session, "ROLLBACK");
            if (status.kind == ErrorKind::Unreachable)
                return status;
            return Status::error("The rows of table '" + object.name + "' cannot be copied: " + status.errorText);
        }
    }
    if (Status status = runChecked(session, "COMMIT"); !status.ok())
        return status;
    for (std::string_view type : {"index", "view", "trigger"}) {
        if (Status status = create(type); !status.ok())
            return status;
    }
    return advanceSequences(session);
}

// SQLite's failure on the file being written, in the words of the disk's fault.
Status writeFailure(sqlite3* db, const std::string& target)
{
    return Status::error("'" + target + "' cannot be written: " + disk::reasonFor(db, target));
}

// One table's rows, as `session` sees them, into the open file `db`: the file's names as
// the schema spells them, PostgreSQL's in lower case.
Status copyTableOut(const Session& session, sqlite3* db, const std::string& table, const std::string& target)
{
    std::string error;
    std::vector<std::string> columns;
    {
        sqlite::Statement info = sqlite::prepare(db, "PRAGMA table_info(" + quoteIdentifier(table) + ")", error);
        if (!info)
            return writeFailure(db, target);
        while (sqlite3_step(info.get()) == SQLITE_ROW)
            columns.push_back(toText(sqlite::column(info.get(), 1)));
    }
    if (columns.empty())
        return Status::success();
    std::string select = "SELECT ";
    std::string insert = "INSERT INTO " + quoteIdentifier(table) + " (";
    std::string marks;
    for (size_t c = 0; c < columns.size(); ++c) {
        select += (c ? ", " : "") + postgresQuotedName(columns[c]);
        insert += (c ? ", " : "") + quoteIdentifier(columns[c]);
        marks += c ? ", ?" : "?";
    }
    select += " FROM " + postgresQuotedName(table);
    insert += ") VALUES (" + marks + ")";
    sqlite::Statement row = sqlite::prepare(db, insert, error);
    if (!row)
        return writeFailure(db, target);
    if (Status status = runChecked(session, "DECLARE dump_rows NO SCROLL CURSOR FOR " + select); !status.ok())
        return status;
    const std::string fetch = "FETCH FORWARD " + std::to_string(kRowsPerFetch) + " FROM dump_rows";
    std::string scratch;
    for (;;) {
        Result rows(PQexec(session.get(), fetch.c_str()));
        if (!succeeded(rows))
            return failedStatus(session, rows);
        const int count = PQntuples(rows.get());
        for (int r = 0; r < count; ++r) {
            for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
                const ResultRow::Cell cell = cellOf(rows.get(), r, c, scratch);
                sqlite3_stmt* statement = row.get();
                switch (cell.kind) {
                case ResultRow::Kind::Null:
                    sqlite3_bind_null(statement, c + 1);
                    break;
                case ResultRow::Kind::Integer:
                    sqlite3_bind_int64(statement, c + 1, cell.integer);
                    break;
                case ResultRow::Kind::Real:
                    sqlite3_bind_double(statement, c + 1, cell.real);
                    break;
                case ResultRow::Kind::Text:
                    if (isBlobColumn(rows.get(), c))
                        sqlite3_bind_blob64(statement, c + 1, cell.text.data(), cell.text.size(), SQLITE_TRANSIENT);
                    else
                        sqlite3_bind_text64(
                            statement, c + 1, cell.text.data(), cell.text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
                    break;
                }
            }
            if (sqlite3_step(row.get()) != SQLITE_DONE)
                return writeFailure(db, target);
            sqlite3_reset(row.get());
        }
        if (count < kRowsPerFetch)
            break;
    }
    return runChecked(session, "CLOSE dump_rows");
}

} // namespace

Status readSchemaOf(sqlite3* source, std::vector<SchemaObject>& schema)
{
    std::string error;
    sqlite::Statement list = sqlite::prepare(source,
        "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "ORDER BY rowid",
        error);
    if (!list)
        return Status::error("The schema of the data file cannot be read: " + error);
    schema.clear();
    int rc;
    while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
        auto text = [&](int c) {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(list.get(), c));
            return std::string(value ? value : "");
        };
        if (leftOut(text(1)))
            continue;
        schema.push_back({text(0), text(1), text(2)});
    }
    if (rc != SQLITE_DONE)
        return Status::error("The schema of the data file cannot be read: " + sqlite::errorText(source));
    return Status::success();
}

std::string createDatabaseText(const std::string& name)
{
    return "CREATE DATABASE " + quoteIdentifier(name)
        + " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'";
}

Status createCollation(const Session& session)
{
    for (const std::string& statement : collationStatements()) {
        if (Status status = runChecked(session, statement); !status.ok())
            return status;
    }
    return Status::success();
}

Status readSchema(const std::string& dataFile, std::vector<SchemaObject>& schema)
{
    std::string error;
    sqlite::Db source = sqlite::open(dataFile, sqlite::OpenMode::ReadOnly, error);
    if (!source)
        return Status::error("The data file '" + dataFile + "' cannot be opened: " + error);
    return readSchemaOf(source.get(), schema);
}

Status loadNewDatabase(
    const Session& master, const std::string& dataFile, std::string& pgDatabase, std::vector<SchemaObject>& schema)
{
    std::string error;
    sqlite::Db source = sqlite::open(dataFile, sqlite::OpenMode::ReadOnly, error);
    if (!source)
        return Status::error("The data file '" + dataFile + "' cannot be opened: " + error);
    if (Status status = readSchemaOf(source.get(), schema); !status.ok())
        return status;
    const std::string id = newIdentifier();
    if (id.size() < 16)
        return Status::error("The system has no randomness to name the new database with.");
    const SessionTarget& target = master.target();
    const std::string database = platform::text::asciiLower(target.address.instance) + "_" + id.substr(0, 16);
    if (Status status = runChecked(master, createDatabaseText(database)); !status.ok())
        return status;
    SessionTarget inside = target;
    inside.database = database;
    Status status;
    auto session = Session::open(inside, status);
    if (session)
        status = fill(*session, source.get(), schema);
    // The change triggers as the owner of the tables, so that a pass whose login may not
    // make them hears the commits all the same; a failure drops the database with the rest.
    if (session && status.ok())
        status = makeChangeTriggers(*session, shopChangeTables());
    // The planner's statistics of the rows just loaded, so the first statements are planned
    // on them rather than on an empty database's (autovacuum would come to it a minute later).
    if (session && status.ok())
        status = runChecked(*session, "ANALYZE");
    session.reset();
    if (!status.ok()) {
        runChecked(master, "DROP DATABASE IF EXISTS " + quoteIdentifier(database) + " WITH (FORCE)");
        return status;
    }
    pgDatabase = database;
    return Status::success();
}

Status writeDataFile(const Session& session, const std::vector<SchemaObject>& schema, const std::string& identifier,
    const std::string& file, const std::string& target)
{
    std::string error;
    sqlite::Db db = sqlite::open(file, sqlite::OpenMode::ReadWrite, error);
    if (!db)
        return Status::error("'" + target + "' cannot be written: " + error);
    // A new file nobody else opens before it is renamed into place: no journal.
    sqlite::Statement insert;
    bool ok = sqlite::exec(db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", error)
        && sqlite::exec(db.get(), datafile::kIdentityDefinition, error)
        && (insert = sqlite::prepare(db.get(), "INSERT INTO sysfileinfo (identifier) VALUES (?)", error))
        && sqlite::bind(insert.get(), 1, identifier) && sqlite3_step(insert.get()) == SQLITE_DONE;
    insert = {};
    for (const SchemaObject& object : schema) {
        if (ok && object.type == "table")
            ok = sqlite::exec(db.get(), object.sql.c_str(), error);
    }
    if (!ok)
        return writeFailure(db.get(), target);
    for (const SchemaObject& object : schema) {
        if (object.type != "table")
            continue;
        if (Status status = copyTableOut(session, db.get(), object.name, target); !status.ok())
            return status;
    }
    // Triggers last, so that none fires for the rows written.
    for (std::string_view type : {"index", "view", "trigger"}) {
        for (const SchemaObject& object : schema) {
            if (ok && object.type == type)
                ok = sqlite::exec(db.get(), object.sql.c_str(), error);
        }
    }
    if (!ok || !sqlite::exec(db.get(), "COMMIT", error))
        return writeFailure(db.get(), target);
    return Status::success();
}

} // namespace platform::dbserver::postgres
