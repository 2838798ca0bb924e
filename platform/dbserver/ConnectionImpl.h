#pragma once

// The working part of a Connection: the SQLite handle of the database, the shared
// lock that keeps detach and restore away while it is open, and the transaction
// state of AutoCommit. Internal to the server.
//
// Threads: as its Connection, one thread at a time.

#include "platform/dbserver/ConnectOptions.h"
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

class ConnectionImpl {
public:
    static std::unique_ptr<ConnectionImpl> open(const ConnectOptions& options, Status& status);
    ~ConnectionImpl();

    Status execute(std::string_view sql, const Row& parameters, ResultSet* rows, bool emptyIsNotFound,
        const std::function<void(const ResultRow&)>* sink = nullptr);

    std::int64_t rowsAffected() const { return m_rowsAffected; }
    void setAutoCommit(bool on) { m_autoCommit = on; }
    bool autoCommit() const { return m_autoCommit; }
    bool inTransaction() const { return sqlite3_get_autocommit(m_db.get()) == 0; }
    Status commit();
    Status rollback();

    const std::string& databaseName() const { return m_databaseName; }
    bool isMaster() const { return m_master; }

private:
    ConnectionImpl() = default;
    Status openMaster(const std::string& catalogue);
    Status openDatabase(const std::string& catalogue, const std::string& name);
    Status runAdministrative(std::string_view sql, const Row& parameters);
    Status runStatement(std::string_view sql, const Row& parameters, ResultSet* rows, bool emptyIsNotFound,
        const std::function<void(const ResultRow&)>* sink);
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
