#pragma once

// What each program reads from SETUP.CFG, with each reader's own defaults. A missing
// file, section or key is never an error: the reader's default applies; a key present
// with an empty value gives the empty text (the one reader that says otherwise is the
// sold-out editor's). Values come back as stored, untrimmed.

#include <string>
#include <string_view>

namespace quillet::setupcfg {

// The interface name behind every connection the programs make, the only one they offer.
inline constexpr std::string_view kDbmsName = "MSS Microsoft SQL Server 6.x";
inline constexpr std::string_view kDefaultDatabase = "kv_cydat";
inline constexpr std::string_view kDefaultLogin = "sa";
inline constexpr std::string_view kDefaultDbParm = "appname=,host=";
// The database engine's instance on the local computer.
inline constexpr std::string_view kEngineInstance = "KORVENT";

// The local server's name: the computer name without surrounding blanks, a backslash
// and the instance ("\KORVENT" alone when the computer name is empty).
std::string localServerName(std::string_view computerName);

// SYSTEM GSMC, the company name; empty by default. Start-up and the database tool.
std::string readCompanyName(const std::string& path);

// SYSTEM Net_Loc, the registration switch; "1" by default. Start-up.
std::string readNetLoc(const std::string& path);
// Only the exact value "0" asks for the first-run registration.
bool registrationRequested(std::string_view netLoc);

// The eight NETDB keys that fill quillet's default transaction object, read in this
// order. Holds the password: never log or show it.
struct ConnectionProfile {
    std::string dbms; // dbms: kDbmsName
    std::string database; // DataBase: kDefaultDatabase
    std::string userId; // UserId: kDefaultLogin
    std::string dbPass; // DBPass: the DefaultDBPass setting
    std::string logId; // LogId: kDefaultLogin
    std::string logPass; // LogPass: the DefaultDBPass setting
    std::string serverName; // ServerName: localServerName(computer name)
    std::string dbParm; // DBParm: kDefaultDbParm
};
ConnectionProfile readConnectionProfile(
    const std::string& path, std::string_view computerName, std::string_view defaultDbPass);

// CTSY CTBM, the restaurant code, as the pass window reads it: "01" when missing, an
// empty value stays empty.
std::string readPassWindowRestaurantCode(const std::string& path);
// CTSY CTBM as the sold-out editor reads it: an empty or missing value gives "01".
std::string readSoldOutEditorRestaurantCode(const std::string& path);

// The DATABASE section: a database the database tool offers to attach; each key empty
// by default.
struct DatabasePreselection {
    std::string dataBase;
    std::string dataFile;
    std::string logFile;
    // The tool offers it only when all three are given.
    bool complete() const { return !dataBase.empty() && !dataFile.empty() && !logFile.empty(); }
};
DatabasePreselection readDatabasePreselection(const std::string& path);

// Where a DataFile or LogFile value points: a value beginning with "/" is taken as it
// stands; any other is relative to the working directory, one leading "\" dropped, and
// "\" in it read as a separator.
std::string resolvePreselectedFile(std::string_view value, std::string_view workingDirectory);

} // namespace quillet::setupcfg
