#include "platform/dbserver/ResultSet.h"

namespace platform::dbserver {

ResultSet::ResultSet(std::vector<std::string> columnNames, std::vector<Row> rows)
    : m_columnNames(std::move(columnNames))
    , m_rows(std::move(rows))
{
}

Status ResultSet::fetch(Row& row)
{
    if (m_next >= m_rows.size())
        return Status::notFound();
    row = m_rows[m_next++];
    return Status::success();
}

} // namespace platform::dbserver
