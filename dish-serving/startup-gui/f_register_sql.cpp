#include "dish-serving/startup-gui/f_register_sql.h"

#include "dish-serving/setup-cfg/SetupCfg.h"
#include "dish-serving/setup-cfg/SetupCfgReaders.h"
#include "dish-serving/setup-cfg/SetupCfgWriters.h"
#include "dish-serving/startup-gui/SystemServices.h"
#include "dish-serving/startup-gui/w_database.h"
#include "dish-serving/startup-gui/w_msde.h"
#include "dish-serving/startup/DefaultDbPass.h"
#include "dish-serving/startup/Globals.h"
#include "dish-serving/startup/StartupRules.h"

#include "platform/registry/Registry.h"
#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/MessageBoxes.h"

#include <cstdio>
#include <filesystem>

namespace quillet {
namespace {

constexpr std::int16_t kDone = 0;
constexpr std::int16_t kNotDone = -1;
constexpr const char* kInformation = "系统信息";

bool fileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The answer of the connection dialog.
struct Connection {
    std::string server;
    std::string database;
    std::string login;
    std::string password;
};

// The engine is installed when its setup key names a product code.
bool engineInstalled()
{
    return !platform::registry::Registry().readString(kEngineSetupKey, kProductCodeValue).empty();
}

// Starts the installer or shows where to get the engine; the registration ends either way.
void offerEngine(const std::string& directory)
{
    if (fileExists(directory + std::string(kInstallerFileName))) {
        startInstallerIn(directory);
        return;
    }
    wp::messageBox("系统提示", engineMissingText(hostOfAddress(productSite())));
    w_msde window;
    wp::openResponse(window);
}

// Proposes the connection in w_database; nothing when the user cancels.
std::optional<Connection> askForConnection(const std::string& database)
{
    std::string server = "\\" + std::string(setupcfg::kEngineInstance);
    if (const std::string name = readComputerName(); !name.empty())
        server = setupcfg::localServerName(name);
    gs_find.scode.clear();
    gs_find.sname = wp::trim(server);
    gs_find.svalue = wp::trim(database);
    gs_find.sfilter = std::string(setupcfg::kDefaultLogin);
    gs_find.sfield = defaultDbPass();
    gs_find.stable = std::string(setupcfg::kDbmsName);
    w_database dialog;
    wp::openResponse(dialog);
    if (gs_find.scode.empty())
        return std::nullopt;
    // The registration connects through its one interface whatever the dialog left.
    gs_find.stable = std::string(setupcfg::kDbmsName);
    return Connection{gs_find.sname, gs_find.svalue, gs_find.sfilter, gs_find.sfield};
}

void fillProfile(wp::Transaction& tr_sql, const Connection& connection)
{
    tr_sql.DBMS = std::string(setupcfg::kDbmsName);
    tr_sql.Database = std::string(kCatalogueDatabase);
    tr_sql.UserID = connection.login;
    tr_sql.DBPass = connection.password;
    tr_sql.LogID = connection.login;
    tr_sql.LogPass = connection.password;
    tr_sql.ServerName = connection.server;
    tr_sql.DBParm = std::string(setupcfg::kDefaultDbParm);
    tr_sql.AutoCommit = false;
}

bool alreadyAttached(wp::Transaction& tr_sql, const std::string& database)
{
    std::int32_t count = 0;
    tr_sql.selectInto("SELECT COUNT ( *) FROM sysdatabases WHERE name = ?", {wp::Value(database)}, {&count});
    return count > 0;
}

// The server procedures run only with auto-commit on.
long runProcedure(wp::Transaction& tr_sql, std::string_view statement, const std::vector<wp::Value>& arguments)
{
    tr_sql.AutoCommit = true;
    const long code = tr_sql.execute(statement, arguments);
    tr_sql.AutoCommit = false;
    return code;
}

std::int16_t attachAndRecord(wp::Transaction& tr_sql, const Connection& connection, const std::string& directory)
{
    const std::string dataFile = directory + std::string(kDataFileName);
    const std::string logFile = directory + std::string(kLogFileName);
    const long attached = runProcedure(tr_sql, "EXEC sp_attach_db @dbname = ?, @filename1 = ?, @filename2 = ?",
        {wp::Value(connection.database), wp::Value(dataFile), wp::Value(logFile)});
    if (attached == 0) {
        const setupcfg::RegistrationRecord record{
            connection.login, connection.password, connection.database, connection.server};
        if (setupcfg::writeRegistrationRecord(std::string(kSetupFileName), record)) {
            tr_sql.disconnect();
            return kDone;
        }
        // Unrecorded, the attach would make every later start stop at "already exists".
        std::fprintf(stderr, "quillet: %s could not be recorded in %s; the database is detached again\n",
            connection.database.c_str(), std::string(kSetupFileName).c_str());
        if (runProcedure(tr_sql, "EXEC sp_detach_db @dbname = ?", {wp::Value(connection.database)}) != 0)
            std::fprintf(
                stderr, "quillet: detaching %s failed: %s\n", connection.database.c_str(), tr_sql.SQLErrText.c_str());
    } else {
        std::fprintf(
            stderr, "quillet: attaching %s failed: %s\n", connection.database.c_str(), tr_sql.SQLErrText.c_str());
    }
    wp::messageBox(kInformation, attachFailedText(connection.database));
    tr_sql.disconnect();
    return kNotDone;
}

} // namespace

std::int16_t f_register_sql()
{
    const std::string workingDirectory = currentDirectory().value_or("");
    const std::string database = databaseNameOfDirectory(workingDirectory);
    if (database.empty())
        return kDone;
    const std::string directory = directoryWithSeparator(workingDirectory);
    if (!setupcfg::exists(std::string(kSetupFileName))) {
        wp::messageBox(kInformation, setupFileMissingText(kSetupFileName));
        return kNotDone;
    }
    const std::string dataFile = directory + std::string(kDataFileName);
    if (!fileExists(dataFile)) {
        wp::messageBox(kInformation, dataFileMissingText(dataFile));
        return kNotDone;
    }
    if (!engineInstalled()) {
        offerEngine(directory);
        return kNotDone;
    }
    const auto connection = askForConnection(database);
    if (!connection)
        return kNotDone;
    wp::Transaction tr_sql;
    fillProfile(tr_sql, *connection);
    if (tr_sql.connect() != 0) {
        wp::messageBox("数据库连接错误!", connectionFailedText(tr_sql.SQLErrText), wp::Icon::StopSign);
        return kNotDone;
    }
    if (alreadyAttached(tr_sql, connection->database)) {
        wp::messageBox(kInformation, databaseExistsText(connection->database));
        tr_sql.disconnect();
        return kNotDone;
    }
    return attachAndRecord(tr_sql, *connection, directory);
}

} // namespace quillet
