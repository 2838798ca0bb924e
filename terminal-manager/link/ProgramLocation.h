#pragma once

// Where the program lies: its full path, its folder and its base name. Every file
// that tavrin keeps "beside the program" is named from here. Tests point it at a
// folder of their own.

#include <string>

namespace tavrin {

// Full path of the running program (/proc/self/exe unless overridden).
std::string programPath();
// The program's folder, with a closing '/'.
std::string programFolder();
// The program's file name without its extension ("tavrin").
std::string programBaseName();

// Makes the program appear to lie at `path`; an empty path restores the real one.
void setProgramPath(const std::string& path);

} // namespace tavrin
