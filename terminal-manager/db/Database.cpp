#include "terminal-manager/db/Database.h"

#include "terminal-manager/db/NamedParameters.h"

#include "platform/dbserver/Connection.h"
#include "platform/text/Gbk.h"

namespace tavrin::db {
namespace {

using platform::text::gbkToUtf8;
using platform::text::utf8ToGbk;

Status toGbk(Status status)
{
    status.errorText = utf8ToGbk(status.errorText);
    return status;
}

Value valueToUtf8(const Value& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return gbkToUtf8(*text);
    return value;
}

void rowToGbk(Row& row)
{
    for (Value& value : row)
        if (auto* text = std::get_if<std::string>(&value))
            *text = utf8ToGbk(*text);
}

} // namespace

Database::Database(DatabaseSettings settings, std::string login)
    : m_settings(std::move(settings))
    , m_login(std::move(login))
{
}

Database::~Database() { close(); }

Status Database::open()
{
    if (m_connection)
        return Status::success();
    Status status;
    m_connection = platform::dbserver::Connection::connect(
        {gbkToUtf8(m_settings.ServerName), m_login, m_settings.DatabasePassword, gbkToUtf8(m_settings.DatabaseName)},
        status);
    if (!m_connection)
        return toGbk(status);
    m_connection->setAutoCommit(true);
    m_inTransaction = false;
    return Status::success();
}

void Database::close()
{
    if (m_connection) {
        m_connection->rollback();
        m_connection.reset();
    }
    m_inTransaction = false;
}

Status Database::startTransaction()
{
    if (Status status = open(); !status.ok())
        return status;
    if (m_inTransaction)
        return Status::error("A transaction is open already.");
    m_connection->setAutoCommit(false);
    m_inTransaction = true;
    return Status::success();
}

Status Database::commit()
{
    if (!m_connection || !m_inTransaction)
        return Status::success();
    Status status = m_connection->commit();
    if (!status.ok())
        return toGbk(status);
    m_connection->setAutoCommit(true);
    m_inTransaction = false;
    return Status::success();
}

Status Database::rollback()
{
    if (!m_connection || !m_inTransaction)
        return Status::success();
    Status status = m_connection->rollback();
    m_connection->setAutoCommit(true);
    m_inTransaction = false;
    return toGbk(status);
}

Status Database::prepare(std::string_view sql, const Params& params, std::string& utf8Sql, Row& values)
{
    if (m_faultInjector) {
        if (std::string fault = m_faultInjector(sql); !fault.empty())
            return Status::error(fault);
    }
    if (Status status = open(); !status.ok())
        return status;
    PositionalSql positional = toPositional(gbkToUtf8(sql));
    Params utf8Params;
    utf8Params.reserve(params.size());
    for (const Param& param : params)
        utf8Params.push_back({gbkToUtf8(param.name), valueToUtf8(param.value)});
    std::string missing;
    auto bound = bindByName(positional.names, utf8Params, missing);
    if (!bound)
        return Status::error("Parameter '" + utf8ToGbk(missing) + "' has no value.");
    utf8Sql = std::move(positional.sql);
    values = std::move(*bound);
    return Status::success();
}

Status Database::execute(std::string_view sql, const Params& params)
{
    std::string utf8Sql;
    Row values;
    if (Status status = prepare(sql, params, utf8Sql, values); !status.ok())
        return status;
    return toGbk(m_connection->execute(utf8Sql, values));
}

Status Database::query(std::string_view sql, const Params& params, ResultRows& rows)
{
    rows = {};
    std::string utf8Sql;
    Row values;
    if (Status status = prepare(sql, params, utf8Sql, values); !status.ok())
        return status;
    platform::dbserver::ResultSet result;
    Status status = m_connection->query(utf8Sql, values, result);
    if (!status.ok())
        return toGbk(status);
    for (const std::string& name : result.columnNames())
        rows.columnNames.push_back(utf8ToGbk(name));
    rows.rows = result.takeRows();
    for (Row& row : rows.rows)
        rowToGbk(row);
    return Status::success();
}

std::int64_t Database::rowsAffected() const { return m_connection ? m_connection->rowsAffected() : 0; }

} // namespace tavrin::db
