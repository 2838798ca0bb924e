#include "terminal-manager/db/DatabaseSettings.h"

#include "platform/dbserver/Instance.h"
#include "platform/ini/IniFile.h"
#include "terminal-manager/link/ProgramLocation.h"

namespace tavrin::db {

std::string databaseSettingsPath() { return programFolder() + programBaseName() + "-database.ini"; }

std::string defaultServerName() { return platform::dbserver::Instance::serverName(kDefaultInstance); }

DatabaseSettings loadDatabaseSettings(const std::string& path)
{
    DatabaseSettings settings{
        platform::ini::readString(path, "Database", "ServerName", ""),
        platform::ini::readString(path, "Database", "DatabaseName", ""),
        platform::ini::readString(path, "Database", "DatabasePassword", ""),
    };
    if (settings.ServerName.empty())
        settings.ServerName = defaultServerName();
    if (settings.DatabaseName.empty())
        settings.DatabaseName = kDefaultDatabaseName;
    return settings;
}

} // namespace tavrin::db
