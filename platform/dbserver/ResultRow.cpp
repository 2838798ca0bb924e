#include "platform/dbserver/ResultRow.h"

#include "platform/dbserver/Sqlite.h"

namespace platform::dbserver {

ResultRow::Cell ResultRow::cell(std::size_t column) const
{
    // The kind is read before the value: reading a value may convert the cell.
    const int index = static_cast<int>(column);
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return {Kind::Integer, sqlite3_column_int64(m_statement, index), 0, {}};
    case SQLITE_FLOAT:
        return {Kind::Real, 0, sqlite3_column_double(m_statement, index), {}};
    case SQLITE_NULL:
        return {};
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, index));
        if (!text)
            return {Kind::Text, 0, 0, {}};
        return {Kind::Text, 0, 0,
            std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, index)))};
    }
    }
}

} // namespace platform::dbserver
