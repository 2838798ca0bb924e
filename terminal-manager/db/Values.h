#pragma once

// The values of tavrin's database layer: parameters bound by name and the columns
// of result rows. Every text here is GBK, as tavrin keeps its text; the layer
// converts to and from the server's UTF-8 at its boundary.

#include "platform/dbserver/Value.h"

#include <string>
#include <vector>

namespace tavrin::db {

// Null, a whole number, a real or a text (GBK).
using Value = platform::dbserver::Value;
using Row = platform::dbserver::Row;
using platform::dbserver::isNull;
using platform::dbserver::Null;

// One named parameter: `name` without the colon, as in ":OLD_编号" -> "OLD_编号".
// Names compare without regard to ASCII case.
struct Param {
    std::string name;
    Value value;
};
using Params = std::vector<Param>;

// A statement with the values of its parameters.
struct Statement {
    std::string sql;
    Params params;
};

// The text of a value: whole numbers and reals in their shortest decimal form,
// null as empty.
inline std::string valueText(const Value& value) { return platform::dbserver::toText(value); }

} // namespace tavrin::db
