#include "DatabasePasswords.h"

#include "ProgramLocation.h"
#include "platform/ini/IniFile.h"

namespace tavrin {

std::string databasePasswordsPath() { return programFolder() + programBaseName() + "-database.ini"; }

DatabasePasswords loadDatabasePasswords(const std::string& path)
{
    return DatabasePasswords{
        platform::ini::readString(path, "Database", "DatabasePassword", ""),
        platform::ini::readString(path, "Database", "PasswordChangeDbPassword", ""),
    };
}

} // namespace tavrin
