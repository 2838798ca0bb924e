#pragma once

// The database shortcuts every part of tavrin uses on its database `mocy`. The
// main form hands its main connection `Db` over at set-up (SetMainDatabase);
// OpenQuery and ExecSql work on it. Main thread only. Texts are GBK.

#include "terminal-manager/db/Database.h"
#include "terminal-manager/db/Query.h"
#include "terminal-manager/db/Values.h"

#include <string_view>
#include <vector>

namespace tavrin::db {

// The main connection (null until the main form sets it).
void SetMainDatabase(Database* database);
Database* MainDatabase();

// Closes the query, runs `sql` with `params` on the main connection and opens the
// query on its rows. True when it opened. On a failure the main connection is
// closed, so that the next use connects afresh, and the query stays closed.
bool OpenQuery(Query& query, std::string_view sql, const Params& params = {});
// The same on another connection.
bool OpenQuery(Query& query, Database& database, std::string_view sql, const Params& params = {});

// Runs one statement that gives no rows on the main connection. A failure (a
// change that touches no row is none) throws AppError of kind Database, class
// EDBEngineError, with the server's text; so does a missing main connection.
void ExecSql(std::string_view sql, const Params& params = {});

// Connects `database` when needed, runs the statements in one transaction and
// commits. True on success; on any failure the transaction is rolled back and
// the result is false. A change that touches no row is no failure.
bool ExecSqlInTransaction(const std::vector<Statement>& statements, Database& database);
bool ExecSqlInTransaction(const Statement& statement, Database& database);

} // namespace tavrin::db
