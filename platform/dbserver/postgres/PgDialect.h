#pragma once

// The PostgreSQL form of the statements the programs write in SQLite's dialect:
// a pure text translation (no connection, no server), which the PostgreSQL engine
// behind platform::dbserver::Connection applies to every statement before it runs
// it, and to the schema scripts before it creates a database from them. What is
// translated, and what is refused instead of being given a wrong meaning, is listed
// in docs/dbserver.md ("PostgreSQL form of the statements").
//
// It is not a SQL parser: it works on SQLite's tokens (so string literals, quoted
// names and comments are never touched) and knows the handful of shapes the
// programs use; anything it does not know the PostgreSQL meaning of is refused.
//
// Threads: pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbserver::postgres {

struct PgStatement {
    std::string text;
    int parameterCount = 0;
};

// A statement as the programs write it (SQLite SQL, `?` placeholders) in PostgreSQL's
// form: `?` -> $1..$n, in order, never inside string literals, quoted identifiers or
// comments; nullopt with `error` saying why for what cannot be translated. A CREATE
// TABLE / INDEX / VIEW is translated as schemaStatement() does.
std::optional<PgStatement> translateStatement(std::string_view sql, std::string& error);

// One CREATE TABLE / CREATE INDEX / CREATE VIEW statement of a SQLite schema in
// PostgreSQL's form (column types, COLLATE CITRIM, INTEGER PRIMARY KEY).
std::optional<std::string> schemaStatement(std::string_view ddl, std::string& error);

// A whole script (statements separated by `;`, comments allowed), e.g.
// dish-serving/schema/sydat.sql, statement by statement; nullopt when any statement
// is refused, `error` naming which.
std::optional<std::vector<std::string>> schemaScript(std::string_view script, std::string& error);

// The name of the collation that stands for SQLite's CITRIM in every database.
inline constexpr std::string_view kCitrimCollation = "citrim";

// What the engine runs in each new database before the schema: the collation
// `citrim` (ICU, ASCII and other letters compared without regard to case). Trailing
// blanks are ignored because every CITRIM value is of type char(n) / bpchar.
std::vector<std::string> collationStatements();

} // namespace platform::dbserver::postgres
