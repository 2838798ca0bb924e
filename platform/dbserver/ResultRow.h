#pragma once

// The row a query has just read, handed to a reader that keeps its rows in a form of its
// own: each cell is read straight from the server's buffer, so a text reaches the reader
// without passing through a Value first. A ResultRow is valid only while the sink it is
// handed to runs, and a text it gives only until the next call on the row. It is used on
// the thread that runs the query.

#include "platform/dbserver/Value.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

struct sqlite3_stmt;

namespace platform::dbserver {

class ResultRow {
public:
    enum class Kind { Null, Integer, Real, Text };

    std::size_t size() const { return m_columns; }
    // The kind of the cell as stored; read it before the cell itself.
    Kind kind(std::size_t column) const;
    std::int64_t integer(std::size_t column) const;
    double real(std::size_t column) const;
    std::string_view text(std::size_t column) const;
    // The cell copied into a Value, as a query read whole gives it.
    Value value(std::size_t column) const;

private:
    friend class ConnectionImpl;
    ResultRow(sqlite3_stmt* statement, std::size_t columns)
        : m_statement(statement)
        , m_columns(columns)
    {
    }

    sqlite3_stmt* m_statement;
    std::size_t m_columns;
};

} // namespace platform::dbserver
