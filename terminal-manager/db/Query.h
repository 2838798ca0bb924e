#pragma once

// The rows of one query as a grid edits them, with cached updates: edits, new rows
// and deletions are kept here until applied. Applying runs, per changed row, the
// statement of its kind from an UpdateSql (delete, insert, modify), binding every
// column by its name (":编号") to the row's current value and, with "OLD_" in front
// (":OLD_编号"), to its value before the edit, so a modify or delete touches only
// the row as it was read, even when the edit changed its key.
//
// applyUpdates() runs inside the caller's transaction and changes nothing here;
// commitUpdates() then takes the applied state as the new original one, and
// cancelUpdates() drops every pending change. Column names and texts are GBK.

#include "terminal-manager/db/Database.h"
#include "terminal-manager/db/Values.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::db {

// The statements of an update object (GBK, named parameters).
struct UpdateSql {
    std::string deleteSql;
    std::string insertSql;
    std::string modifySql;
};

class Query {
public:
    enum class RowState { Unchanged, Modified, Inserted };

    bool active() const { return m_active; }
    // Replaces the rows with a fresh result and drops every pending change.
    void open(ResultRows rows);
    // Drops the rows and the pending changes.
    void close();

    const std::vector<std::string>& fieldNames() const { return m_fieldNames; }
    // The column of that name (ASCII case ignored), or -1.
    int fieldIndex(std::string_view name) const;

    std::size_t rowCount() const { return m_rows.size(); }
    const Row& row(std::size_t index) const { return m_rows.at(index).current; }
    const Row& originalRow(std::size_t index) const { return m_rows.at(index).original; }
    RowState rowState(std::size_t index) const { return m_rows.at(index).state; }
    // The value of a column of a row; null for an unknown column.
    Value value(std::size_t index, std::string_view field) const;
    // Its text (null as empty).
    std::string text(std::size_t index, std::string_view field) const;

    // Edits (false for an unknown column or row).
    bool setValue(std::size_t index, std::string_view field, Value value);
    // A new row of nulls at `index` (the end when beyond); its index.
    std::size_t insertRow(std::size_t index);
    std::size_t appendRow() { return insertRow(m_rows.size()); }
    // A new row disappears; a read row is deleted when the updates are applied.
    void deleteRow(std::size_t index);

    bool updatesPending() const;
    // Runs the statements for every pending change: deletions first, then
    // modifications, then insertions, each in row order. Stops at the first
    // failure and gives it.
    Status applyUpdates(Database& database, const UpdateSql& sql) const;
    void commitUpdates();
    void cancelUpdates();

private:
    struct Entry {
        Row original;
        Row current;
        RowState state = RowState::Unchanged;
    };
    Params paramsFor(const Row& current, const Row* original) const;

    bool m_active = false;
    std::vector<std::string> m_fieldNames;
    std::vector<Entry> m_rows;
    std::vector<Entry> m_deleted;
    std::vector<Entry> m_readRows; // as read or last committed, for cancelUpdates
};

// Applies each query's cached changes with its statements in one transaction on
// `database`: all of them or none. On success every query's changes are
// committed; on failure the transaction is rolled back and the changes stay
// pending, so the user can mend them and try again.
struct PendingUpdates {
    Query& query;
    const UpdateSql& sql;
};
Status ApplyUpdatesInTransaction(Database& database, const std::vector<PendingUpdates>& updates);

} // namespace tavrin::db
