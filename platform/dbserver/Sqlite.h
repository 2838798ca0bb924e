#pragma once

// The one place that opens SQLite: every handle of the server is opened here, with
// the server's text collation, a busy timeout and SQLite's defensive mode.
// Internal to the server.
//
// Threads: opening may happen on any thread; a handle is then used by one thread
// at a time.

#include "platform/dbserver/Value.h"

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::dbserver::sqlite {

// The collation of text columns: ASCII letter case and trailing blanks ignored.
inline constexpr const char* kTextCollation = "CITRIM";
inline constexpr int kBusyTimeoutMs = 5000; // texts::kLockWaitMs

int compareText(std::string_view a, std::string_view b);

// What a statement says when another connection held the database's lock past the
// busy timeout (a status of kind Locked): the same statement may succeed when run again.
std::string lockedText(std::string_view databaseName);

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

enum class OpenMode { ReadWrite, Create, ReadOnly, Immutable };

Db open(const std::string& path, OpenMode mode, std::string& error);
std::string errorText(sqlite3* db);

bool exec(sqlite3* db, const char* sql, std::string& error);
Statement prepare(sqlite3* db, std::string_view sql, std::string& error);
bool bind(sqlite3_stmt* statement, int index, const Value& value);
Value column(sqlite3_stmt* statement, int index);

// The first column of the first row as text; nullopt with `error` set on failure,
// nullopt with `error` empty when there is no row.
std::optional<std::string> queryText(sqlite3* db, std::string_view sql, const Row& parameters, std::string& error);

} // namespace platform::dbserver::sqlite
