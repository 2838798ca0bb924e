#pragma once

// The administrative statements of the server, read from the text the programs
// send: which one, for which database, with which files. Pure text rules: nothing
// here touches a file or a database. A value comes from a placeholder (`?`, taken
// from the bound values in order) or from a literal with its quotes undone, so
// that a name or path reaches the server exactly as the user gave it and never as
// statement text.
//
// Threads: pure functions; any thread.

#include "platform/dbserver/Value.h"

#include <string>
#include <string_view>
#include <variant>

namespace platform::dbserver {

struct AdminStatement {
    enum class Kind { Attach, Detach, Backup, Restore };
    Kind kind = Kind::Attach;
    std::string databaseName;
    std::string dataFile; // attach
    std::string logFile; // attach
    std::string diskPath; // backup, restore
};

// Whether the server treats the text as an administrative statement (its first
// word is EXEC, EXECUTE, BACKUP, RESTORE or one of the procedures), so that it
// must parse as one or be refused; it never goes to SQLite.
bool looksAdministrative(std::string_view sql);

// The first word of a statement, blanks and comments before it skipped.
std::string_view firstWord(std::string_view sql);

// The statement, or the error text that refuses it.
std::variant<AdminStatement, std::string> parseAdminStatement(std::string_view sql, const Row& parameters);

} // namespace platform::dbserver
