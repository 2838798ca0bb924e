#pragma once

// A transaction object: the connection profile the programs fill (the 4GL's property
// names), the outcome of the last call (SQLCode 0 success, 100 no row, -1 error, with
// SQLErrText) and the embedded SQL the programs run on it. It talks to the embedded
// database server through platform/dbserver only. Values are always bound: statements
// use `?` placeholders. SQLErrText never carries the password of the profile.
//
// It is not a connection pool and not thread-safe: one thread uses one object.

#include "window-platform/core/Value.h"
#include "window-platform/data/HostVariable.h"

#include "platform/dbserver/ConnectOptions.h"
#include "platform/dbserver/ResultRow.h"
#include "platform/dbserver/ResultSet.h"
#include "platform/dbserver/Status.h"

#include "window-platform/data/Cursor.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dbserver {
class Connection;
}

namespace wp {

// The values of SQLCode (and of the calls that return it), as the programs test them.
inline constexpr long kSqlSuccess = 0;
inline constexpr long kSqlNoRow = 100;
inline constexpr long kSqlError = -1;

class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The connection profile, as the programs name it.
    std::string DBMS;
    std::string Database;
    std::string UserID;
    std::string DBPass;
    std::string LogID;
    std::string LogPass;
    std::string ServerName;
    std::string DBParm;
    bool AutoCommit = false;

    // The outcome of the last call.
    long SQLCode = 0;
    long SQLDBCode = 0;
    long SQLNRows = 0;
    std::string SQLErrText;

    // What connect() connects with: the server, the login (LogID, else UserID) with its
    // password, and the database.
    platform::dbserver::ConnectOptions connectOptions() const;

    // CONNECT / DISCONNECT; each returns SQLCode. Disconnecting rolls back what is not committed.
    long connect();
    long disconnect();
    bool isConnected() const { return m_connection != nullptr; }
    // Whether the last call failed in a way that the same call may well succeed when it
    // is tried again a moment later: another connection held the database's lock past
    // the server's busy time-out, or a networked server could not be reached or its
    // connection was lost (nothing uncommitted was kept). The one rule for every caller
    // that keeps work to retry.
    bool mayRetry() const { return m_mayRetry; }
    // What kind of failure the last call was (Other after a success).
    platform::dbserver::ErrorKind errorKind() const { return m_errorKind; }

    // The connection profile of `other` (not its connection or its outcome), for a
    // connection of its own to the same database as the same login.
    void copyProfile(const Transaction& other);

    // A statement that returns no rows (or whose rows are not wanted).
    long execute(std::string_view sql, const std::vector<Value>& parameters = {});
    // EXECUTE IMMEDIATE of a statement text built at run time.
    long executeImmediate(std::string_view sql) { return execute(sql); }
    // A single-row SELECT ... INTO: the first row's columns into the targets, in order.
    // No row: SQLCode 100 and the targets keep their values.
    long selectInto(
        std::string_view sql, const std::vector<Value>& parameters, std::initializer_list<HostVariable> targets);
    long commit();
    long rollback();

    // A query read whole, for the lists; fills SQLCode like every other call.
    long query(std::string_view sql, const std::vector<Value>& parameters, platform::dbserver::ResultSet& rows);
    // The same, each row handed to `sink` as it is read (see Connection::queryEach).
    long queryEach(std::string_view sql, const std::vector<Value>& parameters,
        const std::function<void(const platform::dbserver::ResultRow& row)>& sink);

    // DECLARE ... CURSOR FOR the query; OPEN runs it.
    Cursor declareCursor(std::string sql, std::vector<Value> parameters = {});

private:
    friend class Cursor;
    long notConnected();
    long record(const platform::dbserver::Status& status);
    std::string withoutPasswords(std::string text) const;

    std::unique_ptr<platform::dbserver::Connection> m_connection;
    bool m_mayRetry = false;
    platform::dbserver::ErrorKind m_errorKind = platform::dbserver::ErrorKind::Other;
};

} // namespace wp
