#pragma once

// The two records written into SETUP.CFG after a successful attach: quillet's first-run
// registration and ormsby's attach. Each sets `SYSTEM` `Net_Loc` to "1", so quillet
// connects straight away at its next start, then the `NETDB` keys in its own order (the
// order decides where keys that the file lacks are added). Both write only into a file
// that exists, keep its other lines byte for byte and its permission bits, and save the
// whole record at once. The passwords are stored as typed, since quillet reads them so;
// never log or show them. The callers go on whatever the result.

#include <string>

namespace quillet::setupcfg {

// What the registration confirmed in its connection dialog.
struct RegistrationRecord {
    std::string login;
    std::string password;
    std::string database;
    std::string server;
};

// Net_Loc, then DBMS, UserId, DBPass, LogId, LogPass, DataBase, ServerName; DBMS is
// always kDbmsName, UserId and LogId the login, DBPass and LogPass the password. The
// record is saved whole or not at all: the registration undoes its attach when it
// cannot record it.
bool writeRegistrationRecord(const std::string& path, const RegistrationRecord& record);

// What the database tool attached: the interface chosen, the password and server
// typed, the database's name.
struct AttachRecord {
    std::string dbms;
    std::string password;
    std::string database;
    std::string server;
};

// Net_Loc, then DBMS, DBPass, LogPass, DataBase, ServerName; UserId and LogId keep
// what the file held.
bool writeAttachRecord(const std::string& path, const AttachRecord& record);

} // namespace quillet::setupcfg
