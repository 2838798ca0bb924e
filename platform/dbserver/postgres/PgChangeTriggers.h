#pragma once

// The change triggers of a database on a PostgreSQL server: the function
// `dbserver_changed()`, which notifies the channel `dbserver_changed`, and a
// statement-level AFTER INSERT/UPDATE/DELETE/TRUNCATE trigger of that name on each
// watched table, so that a commit that changed one of them reaches every session that
// LISTENs on the channel (ChangeWatch.h). Listening needs no right on the tables: once
// the triggers are there, a login that may only read and write the tables hears them.
//
// Who makes them: the attach and the restore, in the new database before the catalogue
// names it (loadNewDatabase, PgLoader.h), as the login that owns its tables; dbserver-init
// for each database attached before (initialiseNetworked, NetworkedInstance.h); and a
// change watch where they are missing, as its own login, which may lack the right.
// Internal to the server.
//
// Threads: on the session's thread.

#include "platform/dbserver/Status.h"
#include "platform/dbserver/postgres/PgSession.h"

#include <string>
#include <vector>

namespace platform::dbserver::postgres {

inline constexpr const char* kChangeChannel = "dbserver_changed";

// The function and the triggers of `tables`, each where missing, in one transaction of
// `session` (which has none open) under an advisory lock of the database, so that two
// makers do not race: either all that was missing is made, or (the failure returned) the
// database is left as it was. A name the database has no table of gets none, so a
// database without the tables gets nothing and no failure; run again it changes nothing.
Status makeChangeTriggers(const Session& session, const std::vector<std::string>& tables);

} // namespace platform::dbserver::postgres
