#include "database-tool/core/Statements.h"

#include "database-tool/core/ToolRules.h"

namespace ormsby {
namespace {

long withAutoCommit(wp::Transaction& transaction, std::string_view sql, const std::vector<wp::Value>& values)
{
    transaction.AutoCommit = true;
    const long code = transaction.execute(sql, values);
    transaction.AutoCommit = false;
    return code;
}

} // namespace

std::vector<CatalogueEntry> listDatabases(wp::Transaction& transaction)
{
    std::vector<CatalogueEntry> entries;
    wp::Cursor cursor_dbs = transaction.declareCursor("SELECT DISTINCT name, filename FROM sysdatabases");
    cursor_dbs.open();
    std::string name;
    std::string file;
    while (transaction.SQLCode == 0) {
        if (cursor_dbs.fetch({&name, &file}) != 0)
            break;
        if (!name.empty())
            entries.push_back({name, file, logFileFor(file)});
    }
    cursor_dbs.close();
    return entries;
}

long countDatabasesNamed(wp::Transaction& transaction, const std::string& name, std::int32_t& count)
{
    return transaction.selectInto("SELECT COUNT(*) FROM sysdatabases WHERE name = ?", {name}, {&count});
}

long attachDatabase(
    wp::Transaction& transaction, const std::string& name, const std::string& dataFile, const std::string& logFile)
{
    return withAutoCommit(
        transaction, "EXEC sp_attach_db @dbname = ?, @filename1 = ?, @filename2 = ?", {name, dataFile, logFile});
}

long detachDatabase(wp::Transaction& transaction, const std::string& name)
{
    return withAutoCommit(transaction, "EXEC sp_detach_db @dbname = ?", {name});
}

long backupDatabase(wp::Transaction& transaction, const std::string& name, const std::string& path)
{
    return withAutoCommit(transaction, "BACKUP DATABASE ? TO DISK = ?", {name, path});
}

long restoreDatabase(wp::Transaction& transaction, const std::string& name, const std::string& path)
{
    return withAutoCommit(transaction, "RESTORE DATABASE ? FROM DISK = ? WITH RECOVERY", {name, path});
}

} // namespace ormsby
