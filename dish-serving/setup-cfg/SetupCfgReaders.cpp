#include "dish-serving/setup-cfg/SetupCfgReaders.h"

#include "dish-serving/setup-cfg/SetupCfg.h"
#include "platform/text/Gbk.h"

#include <algorithm>

namespace quillet::setupcfg {

std::string localServerName(std::string_view computerName)
{
    return std::string(platform::text::trimBlanks(computerName)) + "\\" + std::string(kEngineInstance);
}

std::string readCompanyName(const std::string& path) { return read(path, section::SYSTEM, key::GSMC, ""); }

std::string readNetLoc(const std::string& path) { return read(path, section::SYSTEM, key::Net_Loc, "1"); }

bool registrationRequested(std::string_view netLoc) { return netLoc == "0"; }

ConnectionProfile readConnectionProfile(
    const std::string& path, std::string_view computerName, std::string_view defaultDbPass)
{
    ConnectionProfile profile;
    profile.dbms = read(path, section::NETDB, "dbms", kDbmsName);
    profile.database = read(path, section::NETDB, key::DataBase, kDefaultDatabase);
    profile.userId = read(path, section::NETDB, key::UserId, kDefaultLogin);
    profile.dbPass = read(path, section::NETDB, key::DBPass, defaultDbPass);
    profile.logId = read(path, section::NETDB, key::LogId, kDefaultLogin);
    profile.logPass = read(path, section::NETDB, key::LogPass, defaultDbPass);
    profile.serverName = read(path, section::NETDB, key::ServerName, localServerName(computerName));
    profile.dbParm = read(path, section::NETDB, key::DBParm, kDefaultDbParm);
    return profile;
}

std::string readPassWindowRestaurantCode(const std::string& path) { return read(path, section::CTSY, key::CTBM, "01"); }

std::string readSoldOutEditorRestaurantCode(const std::string& path)
{
    std::string code = read(path, section::CTSY, key::CTBM, "");
    return code.empty() ? "01" : code;
}

DatabasePreselection readDatabasePreselection(const std::string& path)
{
    DatabasePreselection preselection;
    preselection.dataBase = read(path, section::DATABASE, key::DataBase, "");
    preselection.dataFile = read(path, section::DATABASE, key::DataFile, "");
    preselection.logFile = read(path, section::DATABASE, key::LogFile, "");
    return preselection;
}

std::string resolvePreselectedFile(std::string_view value, std::string_view workingDirectory)
{
    if (value.starts_with('/'))
        return std::string(value);
    if (value.starts_with('\\'))
        value.remove_prefix(1);
    std::string relative(value);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::string folder(workingDirectory);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + relative;
}

} // namespace quillet::setupcfg
