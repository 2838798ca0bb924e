#include "platform/dbserver/ResultRow.h"

#include "platform/dbserver/Sqlite.h"

namespace platform::dbserver {

ResultRow::Kind ResultRow::kind(std::size_t column) const
{
    switch (sqlite3_column_type(m_statement, static_cast<int>(column))) {
    case SQLITE_INTEGER:
        return Kind::Integer;
    case SQLITE_FLOAT:
        return Kind::Real;
    case SQLITE_NULL:
        return Kind::Null;
    default:
        return Kind::Text;
    }
}

std::int64_t ResultRow::integer(std::size_t column) const
{
    return sqlite3_column_int64(m_statement, static_cast<int>(column));
}

double ResultRow::real(std::size_t column) const
{
    return sqlite3_column_double(m_statement, static_cast<int>(column));
}

std::string_view ResultRow::text(std::size_t column) const
{
    const int index = static_cast<int>(column);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
    if (!text)
        return {};
    return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, index)));
}

Value ResultRow::value(std::size_t column) const { return sqlite::column(m_statement, static_cast<int>(column)); }

} // namespace platform::dbserver
