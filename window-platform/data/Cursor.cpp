#include "window-platform/data/Cursor.h"

#include "window-platform/data/DatabaseValues.h"
#include "window-platform/data/Transaction.h"

namespace wp {

namespace db = platform::dbserver;

Cursor::Cursor(Transaction& transaction, std::string sql, std::vector<Value> parameters)
    : m_transaction(&transaction)
    , m_sql(std::move(sql))
    , m_parameters(std::move(parameters))
{
}

long Cursor::open()
{
    m_rows = db::ResultSet();
    const long code = m_transaction->query(m_sql, m_parameters, m_rows);
    m_open = code == 0;
    return code;
}

long Cursor::fetch(std::initializer_list<HostVariable> targets)
{
    if (!m_open)
        return m_transaction->record(db::Status::error("Cursor is not open"));
    db::Row row;
    const db::Status status = m_rows.fetch(row);
    m_transaction->SQLCode = status.sqlCode();
    m_transaction->SQLErrText.clear();
    if (!status.ok())
        return m_transaction->SQLCode;
    std::size_t column = 0;
    for (const HostVariable& target : targets) {
        if (column < row.size())
            assignHostVariable(target, fromDatabaseValue(row[column]));
        ++column;
    }
    return 0;
}

long Cursor::close()
{
    m_open = false;
    m_rows = db::ResultSet();
    m_transaction->SQLCode = 0;
    return 0;
}

} // namespace wp
