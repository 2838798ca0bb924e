#pragma once

// The embedded engine of a Connection: the SQLite handle of the database, the shared
// lock that keeps detach and restore away while it is open, and the transaction
// state of AutoCommit. Internal to the server.
//
// Threads: as its Connection, one thread at a time.

#include "platform/dbserver/ConnectOptions.h"
#include "platform/dbserver/EngineConnection.h"
#include "platform/dbserver/FileLock.h"
#include "platform/dbserver/ResultRow.h"
#include "platform/dbserver/ResultSet.h"
#include "platform/dbserver/Sqlite.h"
#include "platform/dbserver/Status.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::dbserver {

class EmbeddedConnection final : public EngineConnection {
public:
    static std::unique_ptr<EmbeddedConnection> open(const ConnectOptions& options, Status& status);
    ~EmbeddedConnection() override;

    std::int64_t rowsAffected() const override { return m_rowsAffected; }
    void setAutoCommit(bool on) override { m_autoCommit = on; }
    bool autoCommit() const override { return m_autoCommit; }
    bool inTransaction() const override { return sqlite3_get_autocommit(m_db.get()) == 0; }
    Status commit() override;
    Status rollback() override;

    const std::string& databaseName() const override { return m_databaseName; }
    bool isMaster() const override { return m_master; }

private:
    EmbeddedConnection() = default;
    Status openMaster(const std::string& catalogue);
    Status openDatabase(const std::string& catalogue, const std::string& name);
    void clearRowsAffected() override { m_rowsAffected = 0; }
    Status runAdministrative(const AdminStatement& statement) override;
    Status runStatement(std::string_view sql, const Row& parameters, ResultSet* rows, bool emptyIsNotFound,
        const RowSink* sink) override;
    Status beginIfWriting(sqlite3_stmt* statement);
    // The last failure of the handle as a status: a lock held past the busy time-out
    // told apart, a full or read-only disk named.
    Status failure() const;

    sqlite::Db m_db;
    std::optional<FileLock> m_lock;
    std::string m_catalogue;
    std::string m_databaseName;
    bool m_master = false;
    bool m_autoCommit = false;
    std::int64_t m_rowsAffected = 0;
};

} // namespace platform::dbserver
