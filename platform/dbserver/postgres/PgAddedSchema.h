#pragma once

// The schema objects a program makes in a networked database after it was loaded. An
// attach or a restore records in the catalogue the schema of the file the database was
// loaded from; a CREATE TABLE / INDEX / VIEW / TRIGGER that a program runs later through
// a connection to the database is recorded in the database itself (the table
// foh_schema.added), in SQLite's form as the program wrote it and in the statement's own
// transaction, and a DROP of such an object takes its record away. A backup or a detach
// writes the objects of both, so that its files hold every table the database has.
// Internal to the server.
//
// Threads: on the session's thread.

#include "platform/dbserver/Status.h"
#include "platform/dbserver/postgres/PgLoader.h"
#include "platform/dbserver/postgres/PgSession.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbserver::postgres {

struct SchemaChange {
    bool create = false; // else a DROP
    std::string type; // table, index, view or trigger
    std::string name;
};

// The object a CREATE or DROP statement in SQLite's form makes or drops; nullopt for any
// other statement and for a temporary object.
std::optional<SchemaChange> schemaChangeOf(std::string_view sql);

// Records the change, made by `sql`, in the open transaction of `session`.
Status recordSchemaChange(const Session& session, const SchemaChange& change, std::string_view sql);

// Appends to `schema` the objects recorded in the database of `session` whose names it
// does not hold, in the order they were made.
Status appendAddedSchema(const Session& session, std::vector<SchemaObject>& schema);

} // namespace platform::dbserver::postgres
