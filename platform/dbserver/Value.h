#pragma once

// Values that travel between the programs and the database server: bound input
// values of a statement and the columns of a result row. Text is UTF-8.
//
// Threads: plain values; any thread.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform::dbserver {

struct Null {
    friend bool operator==(Null, Null) { return true; }
};

using Value = std::variant<Null, std::int64_t, double, std::string>;
using Row = std::vector<Value>;

inline bool isNull(const Value& value) { return std::holds_alternative<Null>(value); }

// Text of a value as a host variable of type string would receive it: integers
// and reals in their shortest decimal form, null as empty.
std::string toText(const Value& value);

} // namespace platform::dbserver
