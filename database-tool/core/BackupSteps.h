#pragma once

// The file steps of the backup around its statement, shared by the window and the
// benchmark: entering the backup folder of the working directory, made when missing.

#include <string>

namespace ormsby {

// Makes the backup folder of `workingDirectory` the working directory, creating it
// (one level) when it cannot be entered. On failure the working directory is set back
// to `workingDirectory` and false is returned.
bool enterBackupFolder(const std::string& workingDirectory);

} // namespace ormsby
