#pragma once

// An instance of the embedded server on disk: the folder <root>/<INSTANCE>/ with
// its master catalogue. Used by the command that sets an instance up and by tests;
// the programs reach an instance through Connection alone.
//
// Threads: any thread; one set-up of a given folder at a time.

#include "platform/dbserver/Status.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform::dbserver {

class Instance {
public:
    // $DBSERVER_ROOT, else $XDG_DATA_HOME/dbserver, else ~/.local/share/dbserver.
    static std::string defaultRoot();
    // This computer's name as server names carry it (gethostname).
    static std::string computerName();
    // "<computer>\<instance>".
    static std::string serverName(std::string_view instanceName);
    // The registry key that records an installed instance (value ProductCode):
    // HKEY_LOCAL_MACHINE\SOFTWARE\MICROSOFT\MICROSOFT SQL SERVER\<instance>\Setup
    static std::string setupRegistryKey(std::string_view instanceName);

    // Creates the folder and the catalogue with the login (`sa` unless another is
    // named) and the given password, or sets that login's password on an existing
    // instance. Login names compare without regard to case: "DBA" and "dba" are one.
    static Status initialise(const std::string& root, std::string_view instanceName, std::string_view password,
        std::string_view login = "sa");

    // The folder of the instance that a server name "<computer>\<INSTANCE>" names
    // under defaultRoot(), both parts compared without regard to case; nullopt with
    // the error text of an unreachable server for anything else.
    static std::optional<std::string> locate(std::string_view serverName, std::string& error);
};

} // namespace platform::dbserver
