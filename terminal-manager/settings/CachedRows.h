#pragma once

// The rows of one grid with their changes held back until they are applied, as a
// query with cached updates keeps them: every row remembers the values it was read
// with, new rows and removed rows are marked, and the changes come out as inserts,
// modifications (with the old values) and deletions. Texts are GBK. Main thread only.

#include <cstddef>
#include <string>
#include <vector>

namespace tavrin {

using GridValues = std::vector<std::string>;

struct RowChange {
    enum class Kind { Delete, Modify, Insert };
    Kind kind = Kind::Insert;
    GridValues values; // the new values (empty for a deletion)
    GridValues old; // the values as read (empty for an insertion)

    bool operator==(const RowChange&) const = default;
};

class CachedRows {
public:
    explicit CachedRows(std::size_t columns);

    // Rows as read: nothing is cached any more.
    void load(std::vector<GridValues> rows);
    void clear() { load({}); }

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    std::size_t columnCount() const { return m_columns; }
    const std::string& value(int row, std::size_t column) const;
    void setValue(int row, std::size_t column, std::string value);
    const GridValues& row(int row) const;

    // A new row of empty fields at the end; its index.
    int append();
    void remove(int row);
    // Drops a row added and left untouched (all fields empty), as leaving such a row
    // cancels its insertion; true when it went.
    bool dropUntouchedNewRow(int row);

    bool hasChanges() const { return !changes().empty(); }
    // Deletions first, then modifications, then insertions, each in row order, so
    // that a number removed and used again does not meet itself.
    std::vector<RowChange> changes() const;
    // After the changes were stored: the rows as they are become the rows as read.
    void markApplied();

private:
    struct Row {
        GridValues values;
        GridValues original; // empty for a new row
        bool inserted = false;
    };
    bool untouched(const Row& row) const;

    std::size_t m_columns;
    std::vector<Row> m_rows;
    std::vector<GridValues> m_deleted; // the values as read of removed rows
};

} // namespace tavrin
