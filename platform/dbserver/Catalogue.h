#pragma once

// The master catalogue of an instance (<instance>/master.db): the attached
// databases (sysdatabases: name, filename, logfile, identifier, crdate) and the
// logins (syslogins: name, password as a salted crypt hash). Database names and
// login names compare without regard to case and trailing blanks. The programs
// read sysdatabases through a connection to "Master"; only the server changes it,
// through the functions here. Internal to the server.
//
// Threads: the functions work on the handle they are given, on that handle's
// thread; writers in several processes are serialised by SQLite's own locking.

#include "platform/dbserver/Status.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::dbserver {

class Catalogue {
public:
    struct Entry {
        std::string name;
        std::string dataFile;
        std::string logFile;
        std::string identifier;
    };

    static constexpr std::string_view kMasterName = "master";

    static std::string pathIn(const std::string& instanceFolder);

    static Status create(const std::string& catalogue);
    static Status setLogin(const std::string& catalogue, std::string_view login, std::string_view password);
    static Status checkLogin(const std::string& catalogue, std::string_view login, std::string_view password);

    // The entry of a database, nullopt with status NotFound when none, Error when
    // the catalogue cannot be read.
    static std::optional<Entry> find(const std::string& catalogue, std::string_view name, Status& status);
    // Adds an entry unless its name, data file or log file is taken already.
    static Status add(const std::string& catalogue, const Entry& entry);
    static Status remove(const std::string& catalogue, std::string_view name);
    // The name of the database whose data or log file `path` is (absolute), or nullopt.
    static std::optional<std::string> databaseUsingFile(const std::string& catalogue, const std::string& path);
};

} // namespace platform::dbserver
