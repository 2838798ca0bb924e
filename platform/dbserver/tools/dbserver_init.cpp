// dbserver-init: sets up an instance of the embedded database server.
//
//   dbserver-init [--root FOLDER] [--password-file FILE] [--login NAME] INSTANCE
//
// Creates <root>/<INSTANCE>/ with its master catalogue and the login NAME (`sa`
// without --login), whose password is the first line of FILE, or of standard
// input without --password-file (never an argument, so that it shows in no process
// list), and records the instance as installed in the registry (value ProductCode
// of its setup key). Run again, it sets a new password of that login (or adds the
// login) and keeps the other logins and the databases. Login names compare without
// regard to case.
//
//   dbserver-init --engine postgresql --host HOST [--port PORT] [--password-file FILE] [--login NAME] INSTANCE
//
// Sets the instance up on the PostgreSQL server at HOST (port 5432 unless named),
// where the login NAME (sa) exists with that password and may create databases: its
// catalogue database, unless it is there, and in each database already attached the
// change triggers of the shop tables that a pass listens for (postgres/PgChangeTriggers.h),
// where missing; a port other than 5432 is written into the servers file (ServerName.h).
// The instance is then HOST\INSTANCE. Run again it changes nothing that is there. The registry records it as for the
// embedded server.

#include "platform/dbserver/Instance.h"
#include "platform/dbserver/LogFile.h"
#include "platform/dbserver/NetworkedInstance.h"
#include "platform/dbserver/ServerName.h"
#include "platform/dbserver/tools/PasswordInput.h"
#include "platform/fs/DiskFault.h"
#include "platform/process/Processes.h"
#include "platform/registry/Registry.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

using platform::dbserver::Instance;

int usage()
{
    std::cerr << "usage: dbserver-init [--root FOLDER] [--password-file FILE] [--login NAME] INSTANCE\n"
                 "       dbserver-init --engine postgresql --host HOST [--port PORT] [--password-file FILE] "
                 "[--login NAME] INSTANCE\n"
                 "The password of the login (sa unless named) is read from FILE or from standard input.\n";
    return 2;
}

// A product code in the registry's usual braces; kept when the instance has one.
void recordInstalled(const std::string& instance)
{
    platform::registry::Registry registry;
    std::string key = Instance::setupRegistryKey(instance);
    if (!registry.readString(key, "ProductCode").empty())
        return;
    std::string id = platform::dbserver::newIdentifier();
    std::string code = "{" + id.substr(0, 8) + "-" + id.substr(8, 4) + "-" + id.substr(12, 4) + "-" + id.substr(16, 4)
        + "-" + id.substr(20) + "}";
    if (!registry.writeString(key, "ProductCode", code)) {
        const std::string reason = platform::fs::disk::reasonFor(errno, registry.filePath());
        std::cerr << "dbserver-init: cannot write the registry file " << registry.filePath() << ": " << reason << "\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    platform::process::ignoreBrokenPipes();
    std::string root = Instance::defaultRoot();
    std::string passwordFile;
    std::string instance;
    std::string login = "sa";
    std::string engine = "embedded";
    std::string host;
    int port = platform::dbserver::kDefaultPostgresPort;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (argument == "--password-file" && i + 1 < argc)
            passwordFile = argv[++i];
        else if (argument == "--login" && i + 1 < argc)
            login = argv[++i];
        else if (argument == "--engine" && i + 1 < argc)
            engine = argv[++i];
        else if (argument == "--host" && i + 1 < argc)
            host = argv[++i];
        else if (argument == "--port" && i + 1 < argc) {
            char* end = nullptr;
            long value = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || value <= 0 || value > 65535)
                return usage();
            port = static_cast<int>(value);
        } else if (!argument.empty() && argument[0] != '-' && instance.empty())
            instance = argument;
        else
            return usage();
    }
    const bool networked = engine == "postgresql";
    if (instance.empty() || (engine != "embedded" && !networked) || networked != !host.empty())
        return usage();
    std::optional<std::string> password = platform::dbserver::tools::readPasswordLine(passwordFile);
    if (!password) {
        std::cerr << "dbserver-init: no password for the login " << login << " was given\n";
        return 1;
    }
    if (networked) {
        auto status = platform::dbserver::initialiseNetworked(host, port, instance, login, *password);
        if (!status.ok()) {
            std::cerr << "dbserver-init: " << status.errorText << "\n";
            return 1;
        }
        recordInstalled(instance);
        std::cout << "Instance " << host << "\\" << instance << " is ready on the PostgreSQL server at " << host
                  << " port " << port << "\n";
        return 0;
    }
    auto status = Instance::initialise(root, instance, *password, login);
    if (!status.ok()) {
        std::cerr << "dbserver-init: " << status.errorText << "\n";
        return 1;
    }
    recordInstalled(instance);
    std::cout << "Instance " << Instance::serverName(instance) << " is ready in " << root << "/" << instance << "\n";
    return 0;
}
