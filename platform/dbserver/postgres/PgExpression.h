#pragma once

// The token-by-token rewriting shared by statements and schema: placeholders,
// quoted names, literals, COLLATE, LIKE, IS, the functions, CAST types and the
// order of NULLs. Internal to the dialect translator (see PgDialect.h).
//
// Threads: pure functions; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace platform::dbserver::postgres {

// `sql` (a statement or a piece of one: an expression, a select) in PostgreSQL's
// form. `parameterCount` is the highest $n so far; a `?` takes the next number, as
// SQLite numbers it, and `?NNN` its own.
std::optional<std::string> translateSql(std::string_view sql, int& parameterCount, std::string& error);

// A column or CAST type of SQLite in PostgreSQL's form, by SQLite's type-name rules:
// `words` the type's words as written ("unsigned", "big", "int"), `arguments` the
// text between its parentheses ("12,2") or empty. A text type of any width is kept
// as written with no length checked, as SQLite does: text, or bpchar (unbounded) when
// `citrim` says the values compare as CITRIM does, without regard to trailing blanks.
std::optional<std::string> postgresType(
    std::string_view words, std::string_view arguments, bool citrim, std::string& error);

// A name as PostgreSQL must be given it: an unquoted name as written (both fold
// ASCII letters alike), a quoted one with its ASCII letters in lower case (SQLite
// compares names without regard to ASCII case; PostgreSQL folds unquoted ones).
std::string postgresQuotedName(std::string_view name);

} // namespace platform::dbserver::postgres
