#pragma once

// Statements with named parameters (":编号", ":OLD_编号") turned into the server's
// positional ones ("?"), and the values bound in the order the names stand. A name
// is the run of ASCII letters, digits, "_" and non-ASCII characters after a colon;
// colons inside quoted literals ('...'), quoted identifiers ("...", [...]) and
// comments are text, and "::" is no parameter. A name may stand more than once.

#include "terminal-manager/db/Values.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::db {

struct PositionalSql {
    std::string sql; // every parameter replaced by "?"
    std::vector<std::string> names; // in the order they stood, repeats kept
};

// On UTF-8 text (GBK trail bytes may look like "[" or letters; UTF-8 keeps every
// byte of a non-ASCII character above 0x7F).
PositionalSql toPositional(std::string_view utf8Sql);

// The values for `names` from `params` (names compared without regard to ASCII
// case). A name without a value: nullopt and `missing` holds it.
std::optional<Row> bindByName(const std::vector<std::string>& names, const Params& params, std::string& missing);

} // namespace tavrin::db
