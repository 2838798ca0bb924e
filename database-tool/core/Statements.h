#pragma once

// What the tool says to the server, on the window's transaction objects: the catalogue
// listing, the existence count and the four administrative statements. Every value is
// bound. Each administrative statement runs with AutoCommit switched on for it alone
// and off again after it, whatever its outcome, since the server refuses them inside
// a transaction. Each returns the SQLCode of the statement.

#include "window-platform/data/Transaction.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ormsby {

// A database of the server as the window keeps it: its name, data file and the log file
// the log-file rule derives from the data file.
struct CatalogueEntry {
    std::string name;
    std::string dataFile;
    std::string logFile;
};

// cursor_dbs: the distinct names and files of sysdatabases, fetched while the fetch
// succeeds; rows without a name are left out. A failed open or fetch ends the listing
// with the rows fetched so far, silently.
std::vector<CatalogueEntry> listDatabases(wp::Transaction& transaction);

// The number of catalogue rows named `name` (the server's comparison); a failed query
// leaves `count` as it was.
long countDatabasesNamed(wp::Transaction& transaction, const std::string& name, std::int32_t& count);

long attachDatabase(
    wp::Transaction& transaction, const std::string& name, const std::string& dataFile, const std::string& logFile);
long detachDatabase(wp::Transaction& transaction, const std::string& name);
long backupDatabase(wp::Transaction& transaction, const std::string& name, const std::string& path);
long restoreDatabase(wp::Transaction& transaction, const std::string& name, const std::string& path);

} // namespace ormsby
