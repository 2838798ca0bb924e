#pragma once

// The rows of one query, read completely when the query ran, so that no read holds
// a transaction (and with it a snapshot or a lock) open between calls. A cursor of
// the programs fetches from it row by row; a list retrieve takes all rows.
//
// Threads: a result set is read by one thread at a time, usually its connection's.

#include "platform/dbserver/Status.h"
#include "platform/dbserver/Value.h"

#include <cstddef>
#include <string>
#include <vector>

namespace platform::dbserver {

class ResultSet {
public:
    ResultSet() = default;
    ResultSet(std::vector<std::string> columnNames, std::vector<Row> rows);

    const std::vector<std::string>& columnNames() const { return m_columnNames; }
    std::size_t columnCount() const { return m_columnNames.size(); }
    std::size_t rowCount() const { return m_rows.size(); }
    const std::vector<Row>& rows() const { return m_rows; }
    // The rows handed over whole, for a reader that keeps them; the set is empty after.
    std::vector<Row> takeRows()
    {
        m_next = 0;
        return std::move(m_rows);
    }

    // The next row into `row`: Success with the row, NotFound when none is left.
    Status fetch(Row& row);
    // Back to before the first row.
    void rewind() { m_next = 0; }

private:
    std::vector<std::string> m_columnNames;
    std::vector<Row> m_rows;
    std::size_t m_next = 0;
};

} // namespace platform::dbserver
