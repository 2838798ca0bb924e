#pragma once

// The row a query has just read, handed to a reader that keeps its rows in a form of its
// own: each cell is read straight from the server's buffer, so a text reaches the reader
// without passing through a Value first. A ResultRow is valid only while the sink it is
// handed to runs, and a cell's text only until the next call on the row. It is used on
// the thread that runs the query.
//
// The row is the engine's: it names the engine's current row (`source`) and the function
// that reads a cell of it, so the reader needs to know neither engine.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::dbserver {

class ResultRow {
public:
    enum class Kind { Null, Integer, Real, Text };
    // A cell as stored: its kind and the one member that holds it (a blob reads as text).
    struct Cell {
        Kind kind = Kind::Null;
        std::int64_t integer = 0;
        double real = 0;
        std::string_view text;
    };

    // Reads the cell of column `column` of the engine's current row `source`.
    using CellReader = Cell (*)(const void* source, std::size_t column);

    ResultRow(const void* source, CellReader reader, std::size_t columns)
        : m_source(source)
        , m_reader(reader)
        , m_columns(columns)
    {
    }

    std::size_t size() const { return m_columns; }
    Cell cell(std::size_t column) const { return m_reader(m_source, column); }

private:
    const void* m_source;
    CellReader m_reader;
    std::size_t m_columns;
};

} // namespace platform::dbserver
