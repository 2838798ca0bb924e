#pragma once

// An instance on a PostgreSQL server (see ServerName.h for how a server name reaches
// it): its set-up by the command dbserver-init --engine postgresql.
//
// Threads: any thread.

#include "platform/dbserver/Status.h"

#include <string>
#include <string_view>

namespace platform::dbserver {

// Sets the instance up on the server at host:port through the login (which may create
// databases): its catalogue database (see postgres/PgCatalogue.h) unless it is there,
// and the change triggers (postgres/PgChangeTriggers.h) in each database attached
// before the attach made them, where missing. When the port is not 5432 the servers
// file gets the instance's entry. Run again it changes nothing that is there.
Status initialiseNetworked(
    std::string_view host, int port, std::string_view instanceName, std::string_view login, std::string_view password);

} // namespace platform::dbserver
