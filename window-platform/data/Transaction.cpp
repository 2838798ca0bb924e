#include "window-platform/data/Transaction.h"

#include "window-platform/data/DatabaseValues.h"

#include "platform/dbserver/Connection.h"

namespace wp {

namespace db = platform::dbserver;

namespace {

// Failures of the moment, after which the same statement may well succeed.
bool retryMaySucceed(const db::Status& status)
{
    return status.code == db::SqlCode::Error
        && (status.kind == db::ErrorKind::Locked || status.kind == db::ErrorKind::Unreachable);
}

} // namespace

Transaction::Transaction() = default;
Transaction::~Transaction() = default;

void Transaction::copyProfile(const Transaction& other)
{
    DBMS = other.DBMS;
    Database = other.Database;
    UserID = other.UserID;
    DBPass = other.DBPass;
    LogID = other.LogID;
    LogPass = other.LogPass;
    ServerName = other.ServerName;
    DBParm = other.DBParm;
    AutoCommit = other.AutoCommit;
}

long Transaction::record(const db::Status& status)
{
    SQLCode = status.sqlCode();
    SQLDBCode = status.ok() || status.code == db::SqlCode::NotFound ? 0 : -1;
    SQLErrText = withoutPasswords(status.errorText);
    m_mayRetry = retryMaySucceed(status);
    m_errorKind = status.code == db::SqlCode::Error ? status.kind : db::ErrorKind::Other;
    SQLNRows = m_connection ? static_cast<long>(m_connection->rowsAffected()) : 0;
    return SQLCode;
}

std::string Transaction::withoutPasswords(std::string text) const
{
    // The server keeps passwords out of its texts; a statement echoed back in an error
    // could still quote one, so the profile's passwords are masked here as well.
    for (const std::string* secret : {&DBPass, &LogPass}) {
        if (secret->empty())
            continue;
        for (std::size_t at = text.find(*secret); at != std::string::npos; at = text.find(*secret, at + 3))
            text.replace(at, secret->size(), "***");
    }
    return text;
}

long Transaction::notConnected() { return record(db::Status::error("Transaction not connected")); }

db::ConnectOptions Transaction::connectOptions() const
{
    db::ConnectOptions options;
    options.serverName = ServerName;
    options.login = LogID.empty() ? UserID : LogID;
    options.password = LogID.empty() ? DBPass : LogPass;
    options.database = Database;
    return options;
}

long Transaction::connect()
{
    if (m_connection)
        return record(db::Status::error("Transaction already connected"));
    db::Status status;
    m_connection = db::Connection::connect(connectOptions(), status);
    if (m_connection)
        m_connection->setAutoCommit(AutoCommit);
    return record(status);
}

long Transaction::disconnect()
{
    if (!m_connection)
        return notConnected();
    m_connection.reset();
    return record(db::Status::success());
}

long Transaction::execute(std::string_view sql, const std::vector<Value>& parameters)
{
    if (!m_connection)
        return notConnected();
    m_connection->setAutoCommit(AutoCommit);
    return record(m_connection->execute(sql, toDatabaseRow(parameters)));
}

long Transaction::selectInto(
    std::string_view sql, const std::vector<Value>& parameters, std::initializer_list<HostVariable> targets)
{
    if (!m_connection)
        return notConnected();
    m_connection->setAutoCommit(AutoCommit);
    db::Row row;
    const long code = record(m_connection->selectOne(sql, toDatabaseRow(parameters), row));
    if (code != 0)
        return code;
    std::size_t column = 0;
    for (const HostVariable& target : targets) {
        if (column < row.size())
            assignHostVariable(target, fromDatabaseValue(row[column]));
        ++column;
    }
    return code;
}

long Transaction::commit()
{
    if (!m_connection)
        return notConnected();
    return record(m_connection->commit());
}

long Transaction::rollback()
{
    if (!m_connection)
        return notConnected();
    return record(m_connection->rollback());
}

long Transaction::query(std::string_view sql, const std::vector<Value>& parameters, db::ResultSet& rows)
{
    if (!m_connection)
        return notConnected();
    m_connection->setAutoCommit(AutoCommit);
    const db::Status status = m_connection->query(sql, toDatabaseRow(parameters), rows);
    // An empty result is no failure for a list or a cursor: OPEN succeeds, FETCH gives 100.
    return record(status.code == db::SqlCode::NotFound ? db::Status::success() : status);
}

long Transaction::queryEach(
    std::string_view sql, const std::vector<Value>& parameters, const std::function<void(const db::ResultRow&)>& sink)
{
    if (!m_connection)
        return notConnected();
    m_connection->setAutoCommit(AutoCommit);
    const db::Status status = m_connection->queryEach(sql, toDatabaseRow(parameters), sink);
    return record(status.code == db::SqlCode::NotFound ? db::Status::success() : status);
}

Cursor Transaction::declareCursor(std::string sql, std::vector<Value> parameters)
{
    return Cursor(*this, std::move(sql), std::move(parameters));
}

} // namespace wp
