#include "terminal-manager/db/Query.h"

#include "platform/text/Gbk.h"

namespace tavrin::db {

void Query::open(ResultRows rows)
{
    m_fieldNames = std::move(rows.columnNames);
    m_rows.clear();
    m_deleted.clear();
    for (Row& row : rows.rows)
        m_rows.push_back({row, row, RowState::Unchanged});
    m_readRows = m_rows;
    m_active = true;
}

void Query::close()
{
    m_active = false;
    m_fieldNames.clear();
    m_rows.clear();
    m_deleted.clear();
    m_readRows.clear();
}

int Query::fieldIndex(std::string_view name) const
{
    for (size_t i = 0; i < m_fieldNames.size(); ++i)
        if (platform::text::equalsIgnoringAsciiCase(m_fieldNames[i], name))
            return static_cast<int>(i);
    return -1;
}

Value Query::value(std::size_t index, std::string_view field) const
{
    int column = fieldIndex(field);
    if (column < 0 || index >= m_rows.size())
        return Null{};
    return m_rows[index].current[static_cast<size_t>(column)];
}

std::string Query::text(std::size_t index, std::string_view field) const { return valueText(value(index, field)); }

bool Query::setValue(std::size_t index, std::string_view field, Value value)
{
    int column = fieldIndex(field);
    if (column < 0 || index >= m_rows.size())
        return false;
    Entry& entry = m_rows[index];
    entry.current[static_cast<size_t>(column)] = std::move(value);
    if (entry.state == RowState::Unchanged)
        entry.state = entry.current == entry.original ? RowState::Unchanged : RowState::Modified;
    else if (entry.state == RowState::Modified && entry.current == entry.original)
        entry.state = RowState::Unchanged;
    return true;
}

std::size_t Query::insertRow(std::size_t index)
{
    index = std::min(index, m_rows.size());
    Row empty(m_fieldNames.size(), Value{Null{}});
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(index), Entry{empty, empty, RowState::Inserted});
    return index;
}

void Query::deleteRow(std::size_t index)
{
    if (index >= m_rows.size())
        return;
    if (m_rows[index].state != RowState::Inserted)
        m_deleted.push_back(m_rows[index]);
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
}

bool Query::updatesPending() const
{
    if (!m_deleted.empty())
        return true;
    for (const Entry& entry : m_rows)
        if (entry.state != RowState::Unchanged)
            return true;
    return false;
}

Params Query::paramsFor(const Row& current, const Row* original) const
{
    Params params;
    for (size_t i = 0; i < m_fieldNames.size(); ++i) {
        params.push_back({m_fieldNames[i], current[i]});
        if (original)
            params.push_back({"OLD_" + m_fieldNames[i], (*original)[i]});
    }
    return params;
}

Status Query::applyUpdates(Database& database, const UpdateSql& sql) const
{
    // A deletion that finds no row is done (someone removed it already); a
    // modification that finds none would lose the edit, so it fails the whole save.
    for (const Entry& entry : m_deleted) {
        Status status = database.execute(sql.deleteSql, paramsFor(entry.original, &entry.original));
        if (!status.ok() && status.code != SqlCode::NotFound)
            return status;
    }
    for (const Entry& entry : m_rows) {
        if (entry.state != RowState::Modified)
            continue;
        Status status = database.execute(sql.modifySql, paramsFor(entry.current, &entry.original));
        if (status.code == SqlCode::NotFound)
            return Status::error("The row to change was changed or removed meanwhile.");
        if (!status.ok())
            return status;
    }
    for (const Entry& entry : m_rows) {
        if (entry.state != RowState::Inserted)
            continue;
        if (Status status = database.execute(sql.insertSql, paramsFor(entry.current, &entry.original)); !status.ok())
            return status;
    }
    return Status::success();
}

void Query::commitUpdates()
{
    m_deleted.clear();
    for (Entry& entry : m_rows) {
        entry.original = entry.current;
        entry.state = RowState::Unchanged;
    }
    m_readRows = m_rows;
}

void Query::cancelUpdates()
{
    m_rows = m_readRows;
    m_deleted.clear();
}

Status ApplyUpdatesInTransaction(Database& database, const std::vector<PendingUpdates>& updates)
{
    if (Status status = database.startTransaction(); !status.ok())
        return status;
    for (const PendingUpdates& update : updates) {
        if (Status status = update.query.applyUpdates(database, update.sql); !status.ok()) {
            database.rollback();
            return status;
        }
    }
    if (Status status = database.commit(); !status.ok()) {
        database.rollback();
        return status;
    }
    for (const PendingUpdates& update : updates)
        update.query.commitUpdates();
    return Status::success();
}

} // namespace tavrin::db
