#pragma once

// The list definitions of the pass screens and their registration in the list library.

namespace quillet {

// Registers every definition of the pass screens under its name; safe to call again.
void registerPassDefinitions();

} // namespace quillet
