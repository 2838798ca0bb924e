#pragma once

// The catalogue of an instance on a PostgreSQL server: the database
// `<instance in lower case>_master`, whose table sysdatabases (name, filename,
// logfile, identifier, crdate, pgdatabase) maps each attached database's name to the
// PostgreSQL database that holds it (`<instance>_<16 hex digits>`). Names compare
// without regard to case and trailing blanks (bpchar with the collation citrim).
// The row "master" names the catalogue itself. Internal to the server.
//
// Threads: on the session's thread.

#include "platform/dbserver/AdminStatement.h"
#include "platform/dbserver/Status.h"
#include "platform/dbserver/postgres/PgSession.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::dbserver::postgres {

std::string masterDatabaseOf(std::string_view instance);

// Sets the catalogue up through a session to any database of the server (as the
// login that will own it): the catalogue database unless it exists, then its
// collation, table and row for the master, each unless there. Run again it changes
// nothing.
Status createCatalogue(const SessionTarget& administrator, std::string_view instance);

struct CatalogueEntry {
    std::string name;
    std::string pgDatabase;
    std::string dataFile;
    std::string logFile;
    std::string identifier;
};

struct SchemaObject;

// The entry of `name` through a session to the catalogue: nullopt with NotFound when
// none, with an Error when it cannot be read.
std::optional<CatalogueEntry> findEntry(const Session& master, std::string_view name, Status& status);

// Records, in the caller's transaction on the catalogue, the schema the database
// `pgDatabase` was made from (in place of any recorded before).
Status recordSchema(const Session& master, const std::string& pgDatabase, const std::vector<SchemaObject>& schema);

// The schema recorded for the entry's database; for one attached before schemas were
// recorded, its data file's when the file is there.
Status recordedSchema(const Session& master, const CatalogueEntry& entry, std::vector<SchemaObject>& schema);

// sp_attach_db on a networked instance: the files checked as the embedded server
// checks them, a new database made and filled from the data file, and its entry
// added; on any failure the new database is dropped again.
Status attachDatabase(const Session& master, const AdminStatement& statement);

// For dbserver-init on an instance whose databases may have been attached before the
// attach made the change triggers: each database the catalogue names gets those of the
// shop tables (PgChangeTriggers.h) it lacks, through sessions as the login that sets the
// instance up, under the administrative lock (after tidyInstance, as every administrative
// statement). The first database whose triggers cannot be made stops it with the reason;
// what it made in the databases before stays, each database all or nothing.
Status makeAttachedChangeTriggers(const SessionTarget& administrator, std::string_view instance);

} // namespace platform::dbserver::postgres
