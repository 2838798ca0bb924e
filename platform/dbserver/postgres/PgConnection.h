#pragma once

// The PostgreSQL engine of a Connection: one libpq session to a database of an
// instance on a networked server, with the semantics Connection.h documents.
// Internal to the server.
//
// Statements are translated to PostgreSQL's form (PgDialect.h) and run with their
// values bound. With AutoCommit off the first statement that writes begins a
// transaction that commit() or rollback() ends; a failure inside it rolls it back
// (PostgreSQL has aborted it) and is reported. A lost connection is reported as
// Unreachable; with no transaction open the next statement connects again by itself
// (a read that found the loss is run once more on the new connection, a write never
// is); a transaction open at the loss is gone, and every statement says so until
// rollback() is called.
//
// Threads: as its Connection, one thread at a time.

#include "platform/dbserver/ConnectOptions.h"
#include "platform/dbserver/EngineConnection.h"
#include "platform/dbserver/ServerName.h"

#include <memory>

namespace platform::dbserver::postgres {

// Connects to the database `options` names on the server `address` names, or gives
// null with `status` holding the error.
std::unique_ptr<EngineConnection> open(const ServerAddress& address, const ConnectOptions& options, Status& status);

} // namespace platform::dbserver::postgres
