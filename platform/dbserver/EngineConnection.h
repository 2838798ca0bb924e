#pragma once

// What a Connection runs on: one engine's connection to one database. The embedded
// engine (EmbeddedConnection, SQLite files of this computer) and the PostgreSQL
// engine (postgres/PgConnection, a server on the network) each implement it, with the
// semantics Connection.h documents. Internal to the server.
//
// Threads: as its Connection, one thread at a time.

#include "platform/dbserver/AdminStatement.h"
#include "platform/dbserver/ResultRow.h"
#include "platform/dbserver/ResultSet.h"
#include "platform/dbserver/Status.h"
#include "platform/dbserver/Value.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::dbserver {

class EngineConnection {
public:
    using RowSink = std::function<void(const ResultRow&)>;

    virtual ~EngineConnection() = default;

    // One statement: its rows into `rows` (when given) or handed to `sink` (when
    // given); NotFound for no row or no row changed when `emptyIsNotFound`. The same
    // on every engine: an administrative statement runs on a connection to the master
    // outside any transaction and with AutoCommit on, COMMIT and ROLLBACK end the
    // transaction, anything else is the engine's to run.
    Status execute(std::string_view sql, const Row& parameters, ResultSet* rows, bool emptyIsNotFound,
        const RowSink* sink = nullptr);

    virtual std::int64_t rowsAffected() const = 0;
    virtual void setAutoCommit(bool on) = 0;
    virtual bool autoCommit() const = 0;
    virtual bool inTransaction() const = 0;
    virtual Status commit() = 0;
    virtual Status rollback() = 0;

    virtual const std::string& databaseName() const = 0;
    virtual bool isMaster() const = 0;

protected:
    // Before each statement: no row affected yet.
    virtual void clearRowsAffected() = 0;
    // An administrative statement, its conditions met.
    virtual Status runAdministrative(const AdminStatement& statement) = 0;
    // Any other statement.
    virtual Status runStatement(
        std::string_view sql, const Row& parameters, ResultSet* rows, bool emptyIsNotFound, const RowSink* sink)
        = 0;
};

} // namespace platform::dbserver
