#pragma once

// The passwords tavrin's own database connections use: the main connection
// (user "DBA") and the password-change dialog's connection (user "dba"). They are
// settings, kept in a plain INI file beside the program that is installed with the
// program and readable by its account only; nothing of them is built into the
// program. A missing file or key gives an empty password, which the database then
// refuses.

#include <string>

namespace tavrin {

struct DatabasePasswords {
    std::string DatabasePassword;
    std::string PasswordChangeDbPassword;
};

// Beside the program: base name + "-database.ini".
std::string databasePasswordsPath();

// Section [Database], keys DatabasePassword and PasswordChangeDbPassword.
DatabasePasswords loadDatabasePasswords(const std::string& path);

} // namespace tavrin
