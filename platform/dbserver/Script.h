#pragma once

// A script of ordinary statements cut into the single statements the server runs one
// call at a time. A statement ends at a ";" that SQLite itself takes as the end of a
// complete statement, so a ";" inside a literal, a quoted name, a comment or the body
// of a trigger does not cut it. Text after the last ";" is a last statement; pieces
// that hold nothing but blanks and comments are left out.
//
// Threads: pure functions; any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbserver {

struct ScriptStatement {
    std::string text; // from its first character to its ";" (included when there is one)
    std::size_t line = 0; // line of the script on which it starts, from 1
};

std::vector<ScriptStatement> splitScript(std::string_view script);

// True when the text holds nothing but blanks, comments and ";".
bool isBlankStatement(std::string_view text);

} // namespace platform::dbserver
