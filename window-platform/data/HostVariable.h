#pragma once

// The target of a value an embedded SELECT or FETCH reads into: a program variable of
// one of the 4GL's types. A null read into a text gives the empty string, into a number 0.

#include "window-platform/core/Value.h"

#include <cstdint>
#include <string>
#include <variant>

namespace wp {

using HostVariable = std::variant<std::string*, std::int16_t*, std::int32_t*, std::int64_t*, double*, Value*>;

// Stores `value` into the variable, converted to its type.
void assignHostVariable(const HostVariable& target, const Value& value);

} // namespace wp
