#pragma once

// File steps of the server that must survive a crash: a temporary file beside its
// target, flushed and renamed into place, the folder flushed after. Internal.

#include <string>

namespace platform::dbserver::files {

// A new empty file "<target>.tmp-XXXXXX" (mode 0600); its path, empty on failure.
std::string createTempBeside(const std::string& target);
bool syncFile(const std::string& path);
bool syncFolderOf(const std::string& path);
// Flushes `temp`, renames it onto `target` and flushes the folder; removes `temp` on failure.
bool commitTemp(const std::string& temp, const std::string& target);
// Copies the bytes of `source` into the existing file `destination`.
bool copyContents(const std::string& source, const std::string& destination);
// The absolute form of a path, symbolic links of its existing part resolved.
std::string absolutePath(const std::string& path);
std::string fileNameOf(const std::string& path);
std::string errnoText();

} // namespace platform::dbserver::files
