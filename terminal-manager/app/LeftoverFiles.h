#pragma once

// The leftovers of earlier runs: every plain file named "Del*.MB" in the program's
// folder goes at start. Names match as the original platform matched them, without
// regard to letter case; directories and symbolic links are left alone.

#include <string>
#include <string_view>

namespace tavrin {

bool IsLeftoverFileName(std::string_view name);

// Deletes the leftovers in folder; returns how many went. Every error is ignored.
int DeleteLeftoverFiles(const std::string& folder);

} // namespace tavrin
