#pragma once

// The list definitions of the pass screens and the row functions of their computed
// objects, registered in the list library under their names.

#include "window-platform/core/ListDefinition.h"

#include <vector>

namespace quillet {

// The twelve definitions of the pass screens and the category list the sold-out editor's
// dish list names for its category column.
std::vector<wp::ListDefinition> passDefinitions();

// Registers every definition and row function; calling it again replaces them.
void registerPassDefinitions();

} // namespace quillet
