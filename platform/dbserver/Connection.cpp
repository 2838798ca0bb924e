#include "platform/dbserver/Connection.h"

#include "platform/dbserver/EmbeddedConnection.h"
#include "platform/dbserver/ServerName.h"
#include "platform/dbserver/postgres/PgConnection.h"

namespace platform::dbserver {

std::unique_ptr<Connection> Connection::connect(const ConnectOptions& options, Status& status)
{
    std::string error;
    auto address = resolveServerName(options.serverName, error);
    if (!address) {
        status = Status::unreachable(error);
        return nullptr;
    }
    std::unique_ptr<EngineConnection> impl;
    if (address->engine == ServerAddress::Engine::Postgres)
        impl = postgres::open(*address, options, status);
    else
        impl = EmbeddedConnection::open(options, status);
    if (!impl)
        return nullptr;
    return std::unique_ptr<Connection>(new Connection(std::move(impl)));
}

Connection::Connection(std::unique_ptr<EngineConnection> impl)
    : m_impl(std::move(impl))
{
}

Connection::~Connection() = default;

Status Connection::execute(std::string_view sql, const Row& parameters, ResultSet* rows)
{
    return m_impl->execute(sql, parameters, rows, /*emptyIsNotFound=*/true);
}

Status Connection::query(std::string_view sql, const Row& parameters, ResultSet& rows)
{
    return m_impl->execute(sql, parameters, &rows, /*emptyIsNotFound=*/false);
}

Status Connection::queryEach(std::string_view sql, const Row& parameters, const RowSink& sink)
{
    return m_impl->execute(sql, parameters, nullptr, /*emptyIsNotFound=*/false, &sink);
}

Status Connection::selectOne(std::string_view sql, const Row& parameters, Row& row)
{
    ResultSet rows;
    Status status = m_impl->execute(sql, parameters, &rows, /*emptyIsNotFound=*/true);
    if (status.ok() && rows.rowCount() > 0)
        row = rows.rows().front();
    return status;
}

std::int64_t Connection::rowsAffected() const { return m_impl->rowsAffected(); }
void Connection::setAutoCommit(bool on) { m_impl->setAutoCommit(on); }
bool Connection::autoCommit() const { return m_impl->autoCommit(); }
bool Connection::inTransaction() const { return m_impl->inTransaction(); }
Status Connection::commit() { return m_impl->commit(); }
Status Connection::rollback() { return m_impl->rollback(); }
const std::string& Connection::databaseName() const { return m_impl->databaseName(); }
bool Connection::isMaster() const { return m_impl->isMaster(); }

} // namespace platform::dbserver
