#pragma once

// The changes a program makes to the schema of a networked database after it was loaded.
// An attach or a restore records in the catalogue the schema of the file the database was
// loaded from; each CREATE / DROP of a table, index, view or trigger and each ALTER that a
// program runs later through a connection to the database is recorded in the database
// itself (the table foh_schema.added), in SQLite's form as the program wrote it, in the
// statement's own transaction and in the order they were made. A backup or a detach
// replays that history on the recorded schema, in the embedded engine, so that its files
// have the tables and columns the database now has; a change the embedded engine cannot
// make as it was made fails them with its text rather than writing files without it.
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
    enum class Kind { Create, Drop, Alter };
    Kind kind = Kind::Create;
    bool ifNotExists = false; // CREATE ... IF NOT EXISTS
    std::string type; // table, index, view or trigger (of an ALTER: the word after it)
    std::string name;
};

// The change a CREATE, DROP or ALTER statement in SQLite's form makes; nullopt for any
// other statement and for a temporary object.
std::optional<SchemaChange> schemaChangeOf(std::string_view sql);

// Whether the object a CREATE ... IF NOT EXISTS names was made by the open transaction of
// `session` (else the statement found it there and made nothing).
Status madeInThisTransaction(const Session& session, const SchemaChange& change, bool& made);

// Records the change, made by `sql`, in the open transaction of `session`.
Status recordSchemaChange(const Session& session, const SchemaChange& change, std::string_view sql);

// Replaces `schema` (the recorded one, in the order SQLite made it) by what the changes
// recorded in the database of `session` made of it, in the order they were made.
Status applyRecordedChanges(const Session& session, std::vector<SchemaObject>& schema);

} // namespace platform::dbserver::postgres
