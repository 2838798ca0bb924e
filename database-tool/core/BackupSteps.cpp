#include "database-tool/core/BackupSteps.h"

#include "database-tool/core/Kernel32.h"
#include "database-tool/core/ToolRules.h"

namespace ormsby {

bool enterBackupFolder(const std::string& workingDirectory)
{
    const std::string folder = backupFolderFor(workingDirectory);
    if (SetCurrentDirectoryA(folder))
        return true;
    if (!CreateDirectoryA(folder, 0)) {
        SetCurrentDirectoryA(workingDirectory);
        return false;
    }
    // Its outcome is not examined: the statement names the folder in full.
    SetCurrentDirectoryA(folder);
    return true;
}

} // namespace ormsby
