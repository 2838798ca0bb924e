#pragma once

// The program's library of list definitions, found by name when a list or data store is
// given its DataWindow object. Programs register their definitions at start-up; a name
// that is not registered is a missing object.

#include "window-platform/core/ListDefinition.h"

#include <optional>
#include <string>
#include <string_view>

namespace wp::ListLibrary {

void add(ListDefinition definition);
void remove(std::string_view name);
// The definition of that name (compared without regard to ASCII case), if registered.
std::optional<ListDefinition> find(std::string_view name);

} // namespace wp::ListLibrary
