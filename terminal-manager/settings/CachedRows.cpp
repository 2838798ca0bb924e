#include "CachedRows.h"

#include <stdexcept>

namespace tavrin {

CachedRows::CachedRows(std::size_t columns)
    : m_columns(columns)
{
}

void CachedRows::load(std::vector<GridValues> rows)
{
    m_rows.clear();
    m_deleted.clear();
    for (GridValues& values : rows) {
        values.resize(m_columns);
        m_rows.push_back({values, values, false});
    }
}

const GridValues& CachedRows::row(int row) const { return m_rows.at(static_cast<std::size_t>(row)).values; }

const std::string& CachedRows::value(int row, std::size_t column) const { return this->row(row).at(column); }

void CachedRows::setValue(int row, std::size_t column, std::string value)
{
    m_rows.at(static_cast<std::size_t>(row)).values.at(column) = std::move(value);
}

int CachedRows::append()
{
    m_rows.push_back({GridValues(m_columns), {}, true});
    return rowCount() - 1;
}

void CachedRows::remove(int row)
{
    auto at = m_rows.begin() + row;
    if (row < 0 || row >= rowCount())
        throw std::out_of_range("CachedRows::remove");
    if (!at->inserted)
        m_deleted.push_back(at->original);
    m_rows.erase(at);
}

bool CachedRows::untouched(const Row& row) const
{
    if (!row.inserted)
        return false;
    for (const std::string& value : row.values)
        if (!value.empty())
            return false;
    return true;
}

bool CachedRows::dropUntouchedNewRow(int row)
{
    if (row < 0 || row >= rowCount() || !untouched(m_rows[static_cast<std::size_t>(row)]))
        return false;
    m_rows.erase(m_rows.begin() + row);
    return true;
}

std::vector<RowChange> CachedRows::changes() const
{
    std::vector<RowChange> changes;
    for (const GridValues& old : m_deleted)
        changes.push_back({RowChange::Kind::Delete, {}, old});
    for (const Row& row : m_rows)
        if (!row.inserted && row.values != row.original)
            changes.push_back({RowChange::Kind::Modify, row.values, row.original});
    for (const Row& row : m_rows)
        if (row.inserted && !untouched(row))
            changes.push_back({RowChange::Kind::Insert, row.values, {}});
    return changes;
}

void CachedRows::markApplied()
{
    std::vector<Row> kept;
    for (Row& row : m_rows)
        if (!untouched(row))
            kept.push_back({row.values, row.values, false});
    m_rows = std::move(kept);
    m_deleted.clear();
}

} // namespace tavrin
