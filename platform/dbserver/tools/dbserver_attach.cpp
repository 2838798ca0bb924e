// dbserver-attach: attaches the files of a database to an instance.
//
//   dbserver-attach [--password-file FILE] [--login NAME] INSTANCE NAME DATAFILE LOGFILE
//
// Connects to the instance's catalogue as NAME (`sa` without --login), whose
// password is the first line of FILE or of standard input (never an argument), and
// runs sp_attach_db with the name and the two files as bound values. The instance
// lies under the server's usual root ($DBSERVER_ROOT, ...); INSTANCE may also be a
// whole server name, HOST\INSTANCE, for an instance on a PostgreSQL server, whose
// new database is then made and filled from the files.

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/Instance.h"
#include "platform/dbserver/tools/PasswordInput.h"
#include "platform/process/Processes.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace platform::dbserver;

int usage()
{
    std::cerr << "usage: dbserver-attach [--password-file FILE] [--login NAME] INSTANCE NAME DATAFILE LOGFILE\n"
                 "The login's password (sa unless named) is read from FILE or from standard input.\n";
    return 2;
}

// An instance of this computer by its name alone, or a whole server name.
std::string serverNameOf(const std::string& argument)
{
    return argument.find('\\') != std::string::npos ? argument : Instance::serverName(argument);
}

} // namespace

int main(int argc, char** argv)
{
    platform::process::ignoreBrokenPipes();
    std::string passwordFile;
    std::string login = "sa";
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--password-file" && i + 1 < argc)
            passwordFile = argv[++i];
        else if (argument == "--login" && i + 1 < argc)
            login = argv[++i];
        else if (!argument.empty() && argument[0] != '-')
            positional.push_back(argument);
        else
            return usage();
    }
    if (positional.size() != 4)
        return usage();
    std::optional<std::string> password = platform::dbserver::tools::readPasswordLine(passwordFile);
    if (!password) {
        std::cerr << "dbserver-attach: no password for the login " << login << " was given\n";
        return 1;
    }
    Status status;
    auto master = Connection::connect({serverNameOf(positional[0]), login, *password, "Master"}, status);
    if (!master) {
        std::cerr << "dbserver-attach: " << status.errorText << "\n";
        return 1;
    }
    std::error_code ignored;
    std::string dataFile = std::filesystem::absolute(positional[2], ignored).string();
    std::string logFile = std::filesystem::absolute(positional[3], ignored).string();
    master->setAutoCommit(true);
    status = master->execute(
        "EXEC sp_attach_db @dbname = ?, @filename1 = ?, @filename2 = ?", {positional[1], dataFile, logFile});
    if (!status.ok()) {
        std::cerr << "dbserver-attach: " << status.errorText << "\n";
        return 1;
    }
    std::cout << "Database " << positional[1] << " is attached to " << serverNameOf(positional[0]) << "\n";
    return 0;
}
