#pragma once

// A database of the embedded server's file format (a SQLite data file, or a backup of
// one) loaded into a new PostgreSQL database, and a PostgreSQL database written back
// into that format: the schema as it was loaded (kept in the catalogue, PgCatalogue.h),
// the identity table, and every row. So the files of a database stay usable by either
// engine, and a backup made on either restores on either. Internal to the server.
//
// Threads: on the sessions' thread.

#include "platform/dbserver/Status.h"
#include "platform/dbserver/postgres/PgSession.h"

#include <string>
#include <vector>

struct sqlite3;

namespace platform::dbserver::postgres {

// One object of a data file's schema, as SQLite holds it (sqlite_master).
struct SchemaObject {
    std::string type; // table, index, view or trigger
    std::string name;
    std::string sql;
};

// CREATE DATABASE of a database as every database of an instance is made.
std::string createDatabaseText(const std::string& name);

// The collation citrim, unless the database has it.
Status createCollation(const Session& session);

// A new PostgreSQL database `<instance>_<16 hex digits>` made from the data file
// (its identity table and a backup's mark left out), with the change triggers of the
// shop tables it has (PgChangeTriggers.h; not part of the schema, so never written back
// into a data file): its name and the schema it was made from are set. On failure the half-made database is dropped
// again; a server that went away meanwhile leaves it for the next administrative statement to drop.
Status loadNewDatabase(
    const Session& master, const std::string& dataFile, std::string& pgDatabase, std::vector<SchemaObject>& schema);

// The schema of an open data file, in the order SQLite made it, without the identity
// table, a backup's mark and SQLite's own objects.
Status readSchema(const std::string& dataFile, std::vector<SchemaObject>& schema);

// The schema of the open SQLite database `db`, as readSchema reads it.
Status readSchemaOf(sqlite3* db, std::vector<SchemaObject>& schema);

// Writes the rows `session` sees into `file` (an empty file), a data file of the
// embedded server in rollback-journal mode: the identity table with `identifier`,
// then the schema's tables, their rows, its indexes, views and triggers. The rows
// are read in the transaction the caller has begun on `session` (one snapshot).
// `target` is the path that texts of a full or read-only disk name.
Status writeDataFile(const Session& session, const std::vector<SchemaObject>& schema, const std::string& identifier,
    const std::string& file, const std::string& target);

} // namespace platform::dbserver::postgres
