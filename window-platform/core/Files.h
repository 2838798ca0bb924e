#pragma once

// FileExists and FileDelete of the programs.

#include <string>

namespace wp {

bool fileExists(const std::string& path);
// True when the file was deleted.
bool fileDelete(const std::string& path);

} // namespace wp
