#pragma once

// The PostgreSQL side of a ChangeWatch (ChangeWatch.h): a session of its own to the
// database, the change triggers (PgChangeTriggers.h) made where missing, LISTEN on
// `dbserver_changed`.
// Internal to the server.

#include "platform/dbserver/ChangeWatch.h"
#include "platform/dbserver/ServerName.h"
#include "platform/dbserver/postgres/PgChangeTriggers.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::dbserver::postgres {

// Listening, or null when the database cannot be reached now.
std::unique_ptr<ChangeSource> openChangeSource(
    const ServerAddress& address, const ConnectOptions& options, const std::vector<std::string>& tables);

} // namespace platform::dbserver::postgres
