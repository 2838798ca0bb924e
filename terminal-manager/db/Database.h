#pragma once

// One connection of tavrin to its own database (`mocy`) on the embedded server,
// as the forms' database components use it: connected on first use, closed on
// request (a later use connects afresh), with explicit transactions.
//
// Statements are SQLite SQL (see docs/dbserver.md for the dialect) with named
// parameters (":编号"), every value bound, never spliced into the text. Statement
// texts, parameter names, values, column names, results and error texts are GBK;
// the conversion to and from the server's UTF-8 happens here.
//
// Outside a transaction every statement commits by itself. startTransaction()
// opens one that commit() or rollback() ends; its first write takes the database's
// write lock (BEGIN IMMEDIATE), so a "max + 1" inside an insert cannot race
// another writer. close() rolls back what is not committed. Main thread only.

#include "terminal-manager/db/DatabaseSettings.h"
#include "terminal-manager/db/Values.h"

#include "platform/dbserver/Status.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbserver {
class Connection;
}

namespace tavrin::db {

using platform::dbserver::SqlCode;
using platform::dbserver::Status;

// The rows of one query, column names and texts in GBK.
struct ResultRows {
    std::vector<std::string> columnNames;
    std::vector<Row> rows;
};

class Database {
public:
    // `login` is DBA for every connection of tavrin (see DatabaseSettings.h).
    explicit Database(DatabaseSettings settings = {}, std::string login = kDatabaseLogin);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const DatabaseSettings& settings() const { return m_settings; }
    // Takes effect at the next connection.
    void setSettings(DatabaseSettings settings) { m_settings = std::move(settings); }

    bool connected() const { return static_cast<bool>(m_connection); }
    // Connects when not connected. The error names server, login or database.
    Status open();
    // Rolls back an open transaction and disconnects; harmless when closed.
    void close();

    Status startTransaction(); // connects when needed
    Status commit(); // success also when no transaction is open
    Status rollback(); // likewise
    bool inTransaction() const { return m_inTransaction; }

    // One statement that gives no rows; connects when needed. NotFound when a
    // change touched no row.
    Status execute(std::string_view sql, const Params& params = {});
    // One query, its rows read completely; connects when needed.
    Status query(std::string_view sql, const Params& params, ResultRows& rows);

    // Rows changed by the last statement that changed data.
    std::int64_t rowsAffected() const;

    // For tests: consulted before every statement with its text (GBK); a non-empty
    // answer fails the statement with that error text, as the server would.
    using FaultInjector = std::function<std::string(std::string_view sql)>;
    void setFaultInjector(FaultInjector injector) { m_faultInjector = std::move(injector); }

private:
    Status prepare(std::string_view sql, const Params& params, std::string& utf8Sql, Row& values);

    DatabaseSettings m_settings;
    std::string m_login;
    std::unique_ptr<platform::dbserver::Connection> m_connection;
    bool m_inTransaction = false;
    FaultInjector m_faultInjector;
};

} // namespace tavrin::db
