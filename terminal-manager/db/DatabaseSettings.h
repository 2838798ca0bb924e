#pragma once

// Where tavrin's own database is and how its connections log in, read from the
// plain INI file beside the program (tavrin-database.ini, mode 0600):
//
//   [Database]
//   ServerName=<computer>\TAVRIN      ; default: this computer + "\TAVRIN"
//   DatabaseName=mocy                  ; default: mocy
//   DatabasePassword=...               ; the login DBA's; no default in the program
//
// Every connection (the main connections and the password-change dialog's) logs
// in as DBA with DatabasePassword: the server compares login names without regard
// to case, so "DBA" and "dba" are one login, and passwords exactly, so one
// password serves them all. A missing file or key gives the defaults and an empty
// password, which the server refuses.

#include <string>

namespace tavrin::db {

inline constexpr const char* kDatabaseLogin = "DBA";
inline constexpr const char* kDefaultInstance = "TAVRIN";
inline constexpr const char* kDefaultDatabaseName = "mocy";

struct DatabaseSettings {
    std::string ServerName;
    std::string DatabaseName;
    std::string DatabasePassword;
};

// Beside the program: base name + "-database.ini".
std::string databaseSettingsPath();

// Section [Database]; the defaults above for missing keys.
DatabaseSettings loadDatabaseSettings(const std::string& path);

// This computer's name as the server knows it + "\TAVRIN".
std::string defaultServerName();

} // namespace tavrin::db
