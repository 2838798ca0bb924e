#pragma once

// A list's data: the rows of a list definition, in the three buffers the 4GL keeps
// (shown rows, rows the filter hides, deleted rows), with row status, selection
// (highlight), current row and column, filter, sort and find, filled by a retrieval
// through a transaction object or row by row by the program. The DataWindow control
// shows one through a Qt view; a data store alone has no window.
//
// Rows and columns count from 1. Calls with a row or column that does not exist give the
// 4GL's results (-1 for a set, empty text or 0 for a read, 0 for a find) and change nothing.

#include "window-platform/core/ListDefinition.h"
#include "window-platform/core/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::dbserver {
class ResultRow;
}

namespace wp {

class Transaction;

enum class RowStatus { NotModified, DataModified, New, NewModified };

class DataStore;
// The value of a computed object for one row, a plain function of the program registered
// under the name the object's `expression` gives.
using RowFunction = std::function<Value(const DataStore& list, long row)>;
void registerRowFunction(std::string_view name, RowFunction function);

class DataStore {
public:
    DataStore() = default;
    virtual ~DataStore() = default;
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    // The platform's own error box for a failed retrieval; installed by the window layer.
    static void setDatabaseErrorReporter(std::function<void(const std::string& errorText)> reporter);

    // DataObject: the definition of that name from the list library. False (and no
    // definition) when the name is not registered.
    bool setDataObject(std::string_view name);
    void setDefinition(ListDefinition definition);
    const std::string& dataObject() const { return m_definition.name; }
    bool hasDefinition() const { return !m_definition.columns.empty(); }
    const ListDefinition& definition() const { return m_definition; }

    int setTransObject(Transaction& transaction);
    // Whether a failed retrieval shows the error box (it does unless told otherwise).
    enum class DatabaseErrors { Reported, Silent };
    void setDatabaseErrors(DatabaseErrors reporting) { m_databaseErrors = reporting; }

    // Replaces the rows; the row count, or -1 after the error box. The drop-down children
    // of the columns are retrieved whole on the same transaction object each time.
    long retrieve(const std::vector<Value>& arguments = {});
    int reset();

    long rowCount() const { return static_cast<long>(m_rows.size()); }
    long filteredCount() const { return static_cast<long>(m_filtered.size()); }
    long deletedCount() const { return static_cast<long>(m_deleted.size()); }

    // Inserts an empty row before `row` (0 appends); the new row's number, -1 when out of range.
    long insertRow(long row);
    // Moves the row to the deleted buffer (0: the current row); 1, or -1 when out of range.
    int deleteRow(long row);

    std::optional<Value> getItem(long row, std::string_view column) const;
    std::optional<Value> getItem(long row, int column) const;
    std::string getItemString(long row, std::string_view column) const;
    double getItemNumber(long row, std::string_view column) const;
    int setItem(long row, std::string_view column, const Value& value);
    int setItem(long row, int column, const Value& value);
    RowStatus getItemStatus(long row) const;

    // The value of a computed object for a row; null when the row, the object or its
    // function does not exist.
    Value computedValue(long row, std::string_view object) const;
    // What a cell of a column or computed object shows: the code table's display text,
    // the drop-down child's display column (the stored value when no child row matches),
    // a decimal with its places; a number or text as it is. Empty for a row or object
    // that does not exist. CR LF stays in the text.
    std::string displayText(long row, std::string_view object) const;

    // First row from `start` to `end` for which the expression holds, 0 when none, -1 when
    // the expression is malformed or names no column of the list. An `end` past the last
    // row stops at the last row.
    long find(std::string_view expression, long start, long end) const;

    int setFilter(std::string_view expression); // empty: no filter
    int filter(); // applies it; 1, or -1 when it cannot be evaluated
    int setSort(std::string_view sortText); // "col A, col2 D"
    int sort();

    // The SELECT of the definition, for the following retrievals.
    int setSqlSelect(std::string_view select);
    std::string getSqlSelect() const { return m_definition.select; }

    // Highlight: row 0 means all rows.
    int selectRow(long row, bool on);
    bool isSelected(long row) const;
    long getSelectedRow(long after) const;

    long getRow() const { return m_currentRow; }
    int setRow(long row);

    // The columns whose values tell a row from every other (an order's number; a dish
    // line's order, line number and dish). With them, a retrieval, a filter and a sort
    // keep the current row on the row of the same values wherever it now stands; when
    // that row is gone, or without key columns, a retrieval makes the first row current
    // and a filter the row at the same place. A name that is no column counts as none.
    void setKeyColumns(std::vector<std::string> columns);
    bool hasKeyColumns() const { return !m_keyColumns.empty(); }
    // The key values of a row; empty without key columns or for a row that does not exist.
    using RowKey = std::vector<Value>;
    RowKey rowKey(long row) const;
    // The shown row with these key values; 0 when none has them or the key is empty. Row
    // `first`, where the row is likely to stand, is looked at before the others.
    long findRowByKey(const RowKey& key, long first = 0) const;
    std::string getColumnName() const;
    int getColumn() const { return m_currentColumn; }
    int setColumn(std::string_view column);
    int setColumn(int column);

    // "datawindow.syntax", "datawindow.table.select", "<object>.text"; "!" when unknown.
    std::string describe(std::string_view item) const;
    // Makes the definition anew from syntax; 1, or -1 with `error` set (the list unchanged).
    int create(std::string_view syntax, std::string& error);
    // The text of a text object (a header text, a label), by name.
    int setObjectText(std::string_view object, std::string_view text);

protected:
    // What a change touched: the rows (their number or order, the definition) or only
    // values, the selection or the current row.
    enum class Change { Rows, Values };
    // Called after every change of rows, values, selection or current row.
    virtual void contentsChanged(Change /*change*/) { }

private:
    struct Row {
        std::vector<Value> values;
        RowStatus status = RowStatus::New;
        bool selected = false;
    };

    bool validRow(long row) const { return row >= 1 && row <= rowCount(); }
    int columnIndex(std::string_view column) const; // 0-based, -1 when unknown
    Value typed(int columnIndex, Value value) const;
    void readCell(int columnIndex, const platform::dbserver::ResultRow& source, Value& cell) const;
    void reportDatabaseError(const std::string& text) const;
    bool sortRows(std::vector<Row>& rows) const;
    void retrieveDropDownChildren();
    int filterRows(const std::string& expression, std::vector<Row>& all);
    std::vector<int> keyIndexes() const;
    // The current row after a change of rows: the row of `key` (where it stood `before`,
    // else wherever it now is), else `fallback` (clamped to the rows).
    void placeCurrentRow(const RowKey& key, long before, long fallback);

    ListDefinition m_definition;
    Transaction* m_transaction = nullptr;
    DatabaseErrors m_databaseErrors = DatabaseErrors::Reported;
    std::vector<Row> m_rows;
    std::vector<Row> m_filtered;
    std::vector<Row> m_deleted;
    std::string m_filter;
    std::string m_sort;
    long m_currentRow = 0;
    int m_currentColumn = 0;
    std::vector<std::string> m_keyColumns;
    // Per column with a drop-down child: its codes and their display texts, built once per
    // retrieval.
    std::vector<std::unordered_map<std::string, std::string>> m_dropDownTexts;
};

// The SELECT with each :name of `argumentNames` (outside quotes) replaced by `?`, and the
// values in the order the placeholders stand. A :name not among the arguments stays.
std::pair<std::string, std::vector<Value>> bindRetrievalArguments(
    std::string_view select, const std::vector<std::string>& argumentNames, const std::vector<Value>& arguments);

} // namespace wp
