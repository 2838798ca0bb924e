#pragma once

// A cell of a PostgreSQL result (text format) as the engine gives it back: integers
// and booleans as integers, floating point as reals, numeric as SQLite's NUMERIC
// affinity keeps it, char(n) without its padding blanks, bytea as its bytes, the
// rest as text. Used by the connection's results and by the writing of a data file
// from a database. Internal to the server.
//
// Threads: pure functions; any thread.

#include "platform/dbserver/ResultRow.h"

#include <libpq-fe.h>

#include <string>

namespace platform::dbserver::postgres {

// The cell at `row`, `column`; a bytea value is decoded into `scratch`, which the
// cell's text then views.
ResultRow::Cell cellOf(const PGresult* result, int row, int column, std::string& scratch);

// Whether the column holds bytea (a blob).
bool isBlobColumn(const PGresult* result, int column);

} // namespace platform::dbserver::postgres
