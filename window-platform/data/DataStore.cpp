#include "window-platform/data/DataStore.h"

#include "window-platform/core/Expression.h"
#include "window-platform/core/ListLibrary.h"
#include "window-platform/core/TextFunctions.h"
#include "window-platform/data/Transaction.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace wp {
namespace {

std::function<void(const std::string&)>& databaseErrorReporter()
{
    static std::function<void(const std::string&)> reporter;
    return reporter;
}

// Asks for the memory of cells ahead of their use. A list's rows together are larger
// than the caches, and a retrieval or a sort reaches each row between other work (the
// server reading the next row), so without this every row would wait for memory.
enum class Use { Read, Write };
void prefetchCells(const Value* cells, std::size_t count, Use use)
{
    if (count == 0)
        return;
    constexpr std::ptrdiff_t line = 64;
    const char* first = reinterpret_cast<const char*>(cells);
    const char* last = reinterpret_cast<const char*>(cells + count) - 1;
    for (const char* at = first;; at = std::min(at + line, last)) {
        if (use == Use::Write)
            __builtin_prefetch(at, 1);
        else
            __builtin_prefetch(at, 0);
        if (at == last)
            break;
    }
}

struct SortKey {
    int column = 0;
    bool descending = false;
};

// "col A, col2 D" (commas optional); empty optional when a column is unknown.
std::optional<std::vector<SortKey>> sortKeysOf(std::string_view text, const ListDefinition& definition)
{
    std::vector<SortKey> keys;
    std::string word;
    std::vector<std::string> words;
    for (char c : std::string(text) + " ") {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                words.push_back(lower(word));
            word.clear();
        } else {
            word += c;
        }
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& name = words[i];
        const int number = name.starts_with("#") ? longOf(name.substr(1)) : definition.columnNumber(name);
        if (number < 1 || static_cast<std::size_t>(number) > definition.columns.size())
            return std::nullopt;
        SortKey key{number - 1, false};
        if (i + 1 < words.size() && (words[i + 1] == "a" || words[i + 1] == "d"))
            key.descending = words[++i] == "d";
        keys.push_back(key);
    }
    return keys;
}

int compareValues(const Value& a, const Value& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const std::string* x = a.textIf();
    const std::string* y = b.textIf();
    if (x && y) {
        const int c = x->compare(*y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.isNumeric() && b.isNumeric()) {
        const double p = a.toReal();
        const double q = b.toReal();
        return p < q ? -1 : (p > q ? 1 : 0);
    }
    const std::string u = a.toText();
    const std::string v = b.toText();
    return u < v ? -1 : (u > v ? 1 : 0);
}

// A sort key's cell as the sort compares it: a text in place, with its first eight bytes
// as one big-endian number (zeros past its end) that decides most comparisons without a
// call to memcmp; a number as the real it compares as.
struct SortCell {
    enum class Kind : unsigned char { Null, Text, Number };
    Kind kind = Kind::Null;
    std::uint64_t head = 0;
    std::string_view text;
    double number = 0;
    const Value* value = nullptr;
};

std::uint64_t headOf(std::string_view text)
{
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i)
        head = head << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0U);
    return head;
}

SortCell sortCellOf(const Value& value)
{
    if (value.isNull())
        return {SortCell::Kind::Null, 0, {}, 0, &value};
    if (const std::string* text = value.textIf())
        return {SortCell::Kind::Text, headOf(*text), *text, 0, &value};
    return {SortCell::Kind::Number, 0, {}, value.toReal(), &value};
}

// The order of compareValues (bytewise for texts), read from the cells; a text against
// a number (which no column holds, as cells take their column's type) still goes
// through compareValues.
int compareSortCells(const SortCell& a, const SortCell& b)
{
    using Kind = SortCell::Kind;
    if (a.kind == Kind::Text && b.kind == Kind::Text) {
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        // Equal heads: the shorter text is a prefix of the longer when both end within them.
        if (a.text.size() <= 8 && b.text.size() <= 8)
            return a.text.size() == b.text.size() ? 0 : (a.text.size() < b.text.size() ? -1 : 1);
        const int c = a.text.substr(std::min<std::size_t>(8, a.text.size()))
                          .compare(b.text.substr(std::min<std::size_t>(8, b.text.size())));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (a.kind == Kind::Null || b.kind == Kind::Null)
        return a.kind == b.kind ? 0 : (a.kind == Kind::Null ? -1 : 1);
    if (a.kind == Kind::Number && b.kind == Kind::Number)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    return compareValues(*a.value, *b.value);
}

std::unordered_map<std::string, RowFunction>& rowFunctions()
{
    static std::unordered_map<std::string, RowFunction> functions;
    return functions;
}

// Column lookup by the names an expression uses, resolved once per name rather than once
// per row.
class ColumnIndexCache {
public:
    explicit ColumnIndexCache(const ListDefinition& definition)
        : m_definition(definition)
    {
    }
    int operator()(std::string_view column)
    {
        for (const auto& [name, index] : m_known) {
            if (name == column)
                return index;
        }
        const int index = m_definition.columnNumber(column) - 1;
        m_known.emplace_back(std::string(column), index);
        return index;
    }

private:
    const ListDefinition& m_definition;
    std::vector<std::pair<std::string, int>> m_known;
};

} // namespace

std::pair<std::string, std::vector<Value>> bindRetrievalArguments(
    std::string_view select, const std::vector<std::string>& argumentNames, const std::vector<Value>& arguments)
{
    std::string out;
    std::vector<Value> values;
    char quote = 0;
    for (std::size_t i = 0; i < select.size(); ++i) {
        const char c = select[i];
        if (quote) {
            quote = c == quote ? 0 : quote;
            out += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c == ':' && i + 1 < select.size()) {
            std::size_t end = i + 1;
            while (end < select.size() && (std::isalnum(static_cast<unsigned char>(select[end])) || select[end] == '_'))
                ++end;
            const std::string name = lower(select.substr(i + 1, end - i - 1));
            const auto it = std::find_if(
                argumentNames.begin(), argumentNames.end(), [&](const std::string& a) { return lower(a) == name; });
            if (!name.empty() && it != argumentNames.end()) {
                const auto index = static_cast<std::size_t>(it - argumentNames.begin());
                values.push_back(index < arguments.size() ? arguments[index] : Value());
                out += '?';
                i = end - 1;
                continue;
            }
        }
        out += c;
    }
    return {out, values};
}

void registerRowFunction(std::string_view name, RowFunction function)
{
    rowFunctions()[lower(name)] = std::move(function);
}

void DataStore::setDatabaseErrorReporter(std::function<void(const std::string&)> reporter)
{
    databaseErrorReporter() = std::move(reporter);
}

void DataStore::reportDatabaseError(const std::string& text) const
{
    if (m_databaseErrors == DatabaseErrors::Reported && databaseErrorReporter())
        databaseErrorReporter()(text);
}

bool DataStore::setDataObject(std::string_view name)
{
    std::optional<ListDefinition> definition = ListLibrary::find(name);
    setDefinition(definition ? std::move(*definition) : ListDefinition{});
    return definition.has_value();
}

void DataStore::setDefinition(ListDefinition definition)
{
    m_definition = std::move(definition);
    m_sort = m_definition.sort;
    m_filter.clear();
    m_rows.clear();
    m_filtered.clear();
    m_deleted.clear();
    m_currentRow = 0;
    m_currentColumn = m_definition.columns.empty() ? 0 : 1;
    contentsChanged(Change::Rows);
}

int DataStore::setTransObject(Transaction& transaction)
{
    m_transaction = &transaction;
    return 1;
}

long DataStore::retrieve(const std::vector<Value>& arguments)
{
    // A retrieval empties the list first, so a failed one leaves it empty. The old rows'
    // storage is kept for the new rows: a list retrieved every 30 seconds would otherwise
    // hand its memory back and fault it in again each time.
    const long before = m_currentRow;
    const RowKey current = rowKey(before);
    std::vector<Row> spare = std::move(m_rows);
    for (std::vector<Row>* buffer : {&m_filtered, &m_deleted}) {
        spare.insert(spare.end(), std::make_move_iterator(buffer->begin()), std::make_move_iterator(buffer->end()));
        buffer->clear();
    }
    m_rows.clear();
    m_currentRow = 0;
    if (!hasDefinition() || m_definition.select.empty() || !m_transaction) {
        contentsChanged(Change::Rows);
        reportDatabaseError(m_transaction ? "No data source" : "Transaction not set");
        return -1;
    }
    const auto [sql, parameters] = bindRetrievalArguments(m_definition.select, m_definition.arguments, arguments);
    const std::size_t columnCount = m_definition.columns.size();
    std::size_t reused = spare.size();
    m_rows.reserve(reused);
    const long code = m_transaction->queryEach(sql, parameters, [&](const platform::dbserver::ResultRow& source) {
        Row& row = reused > 0 ? m_rows.emplace_back(std::move(spare[--reused])) : m_rows.emplace_back();
        // The next row's storage is fetched while the server reads that row.
        if (reused > 0)
            prefetchCells(spare[reused - 1].values.data(), spare[reused - 1].values.size(), Use::Write);
        row.status = RowStatus::NotModified;
        row.selected = false;
        row.values.resize(columnCount);
        for (std::size_t c = 0; c < columnCount; ++c)
            readCell(static_cast<int>(c), source, row.values[c]);
    });
    if (code != 0) {
        m_rows.clear();
        contentsChanged(Change::Rows);
        reportDatabaseError(m_transaction->SQLErrText);
        return -1;
    }
    retrieveDropDownChildren();
    if (!m_filter.empty()) {
        std::vector<Row> all = std::move(m_rows);
        m_rows.clear();
        filterRows(m_filter, all);
    }
    sortRows(m_rows);
    placeCurrentRow(current, before, 1);
    contentsChanged(Change::Rows);
    return rowCount();
}

void DataStore::retrieveDropDownChildren()
{
    m_dropDownTexts.assign(m_definition.columns.size(), {});
    for (std::size_t c = 0; c < m_definition.columns.size(); ++c) {
        const DropDownChild& child = m_definition.columns[c].dropDown;
        if (child.empty() || !m_transaction)
            continue;
        DataStore list;
        if (!list.setDataObject(child.definition))
            continue;
        // The child is retrieved whole and fresh with its parent; its failure leaves the
        // codes shown as stored, and the parent's own retrieval is what reports errors.
        list.setDatabaseErrors(DatabaseErrors::Silent);
        list.setTransObject(*m_transaction);
        if (list.retrieve() < 0)
            continue;
        const int data = list.m_definition.columnNumber(child.dataColumn);
        const int display = list.m_definition.columnNumber(child.displayColumn);
        if (data == 0 || display == 0)
            continue;
        auto& texts = m_dropDownTexts[c];
        for (long row = 1; row <= list.rowCount(); ++row)
            texts.try_emplace(list.getItem(row, data)->toText(), list.getItem(row, display)->toText());
    }
}

int DataStore::reset()
{
    m_rows.clear();
    m_filtered.clear();
    m_deleted.clear();
    m_currentRow = 0;
    contentsChanged(Change::Rows);
    return 1;
}

long DataStore::insertRow(long row)
{
    if (!hasDefinition() || row < 0 || row > rowCount())
        return -1;
    Row fresh;
    fresh.values.resize(m_definition.columns.size());
    const long at = row == 0 ? rowCount() + 1 : row;
    m_rows.insert(m_rows.begin() + (at - 1), std::move(fresh));
    if (m_currentRow == 0)
        m_currentRow = at;
    contentsChanged(Change::Rows);
    return at;
}

int DataStore::deleteRow(long row)
{
    const long target = row == 0 ? m_currentRow : row;
    if (!validRow(target))
        return -1;
    Row removed = std::move(m_rows[static_cast<std::size_t>(target - 1)]);
    m_rows.erase(m_rows.begin() + (target - 1));
    if (removed.status != RowStatus::New && removed.status != RowStatus::NewModified)
        m_deleted.push_back(std::move(removed));
    if (m_currentRow > rowCount())
        m_currentRow = rowCount();
    contentsChanged(Change::Rows);
    return 1;
}

int DataStore::columnIndex(std::string_view column) const
{
    const int number = m_definition.columnNumber(column);
    return number - 1;
}

Value DataStore::typed(int index, Value value) const
{
    if (value.isNull())
        return value;
    const ColumnDefinition& column = m_definition.columns[static_cast<std::size_t>(index)];
    switch (column.type) {
    case ColumnType::Integer:
        return Value(static_cast<long long>(value.toInteger()));
    case ColumnType::Real:
        return Value(value.toReal());
    case ColumnType::Decimal:
        if (const Decimal* exact = value.decimalIf())
            return Value(
                exact->rounded(column.scale).isValid() ? Decimal::fromText(exact->toString(), column.scale) : *exact);
        if (const std::string* text = value.textIf()) {
            const Decimal parsed = Decimal::fromText(*text, column.scale);
            return Value(parsed.isValid() ? parsed : Decimal::fromInteger(0).rounded(column.scale));
        }
        return Value(value.isInteger() ? Decimal::fromText(std::to_string(value.toInteger()), column.scale)
                                       : Decimal::fromReal(value.toReal(), column.scale));
    case ColumnType::Text:
        break;
    }
    // Texts are moved, not copied: a retrieval passes every cell through here.
    if (value.isText())
        return value;
    return Value(value.toText());
}

void DataStore::readCell(int index, const platform::dbserver::ResultRow& source, Value& cell) const
{
    const auto at = static_cast<std::size_t>(index);
    if (at >= source.size()) {
        cell = Value();
        return;
    }
    // A text into a text column, the most common cell by far, goes into the cell's own
    // storage; every other cell takes the way of typed().
    using Kind = platform::dbserver::ResultRow::Kind;
    const platform::dbserver::ResultRow::Cell stored = source.cell(at);
    switch (stored.kind) {
    case Kind::Null:
        cell = Value();
        return;
    case Kind::Integer:
        cell = typed(index, Value(static_cast<long long>(stored.integer)));
        return;
    case Kind::Real:
        cell = typed(index, Value(stored.real));
        return;
    case Kind::Text:
        if (m_definition.columns[at].type == ColumnType::Text)
            cell.assignText(stored.text);
        else
            cell = typed(index, Value(std::string(stored.text)));
        return;
    }
}

std::optional<Value> DataStore::getItem(long row, int column) const
{
    if (!validRow(row) || column < 1 || static_cast<std::size_t>(column) > m_definition.columns.size())
        return std::nullopt;
    return m_rows[static_cast<std::size_t>(row - 1)].values[static_cast<std::size_t>(column - 1)];
}

std::optional<Value> DataStore::getItem(long row, std::string_view column) const
{
    return getItem(row, columnIndex(column) + 1);
}

std::string DataStore::getItemString(long row, std::string_view column) const
{
    const auto value = getItem(row, column);
    return value ? value->toText() : std::string();
}

double DataStore::getItemNumber(long row, std::string_view column) const
{
    const auto value = getItem(row, column);
    return value ? value->toReal() : 0.0;
}

int DataStore::setItem(long row, int column, const Value& value)
{
    if (!validRow(row) || column < 1 || static_cast<std::size_t>(column) > m_definition.columns.size())
        return -1;
    Row& target = m_rows[static_cast<std::size_t>(row - 1)];
    target.values[static_cast<std::size_t>(column - 1)] = typed(column - 1, value);
    if (target.status == RowStatus::New)
        target.status = RowStatus::NewModified;
    else if (target.status == RowStatus::NotModified)
        target.status = RowStatus::DataModified;
    contentsChanged(Change::Values);
    return 1;
}

int DataStore::setItem(long row, std::string_view column, const Value& value)
{
    return setItem(row, columnIndex(column) + 1, value);
}

RowStatus DataStore::getItemStatus(long row) const
{
    return validRow(row) ? m_rows[static_cast<std::size_t>(row - 1)].status : RowStatus::NotModified;
}

Value DataStore::computedValue(long row, std::string_view object) const
{
    if (!validRow(row))
        return Value();
    const std::string wanted = lower(object);
    for (const BandObject& field : m_definition.computed) {
        if (lower(field.name) != wanted)
            continue;
        const auto function = rowFunctions().find(lower(field.expression));
        return function == rowFunctions().end() ? Value() : function->second(*this, row);
    }
    return Value();
}

std::string DataStore::displayText(long row, std::string_view object) const
{
    if (!validRow(row))
        return {};
    const int index = columnIndex(object);
    if (index < 0)
        return computedValue(row, object).toText();
    const ColumnDefinition& column = m_definition.columns[static_cast<std::size_t>(index)];
    const Value& value = m_rows[static_cast<std::size_t>(row - 1)].values[static_cast<std::size_t>(index)];
    std::string stored = value.toText();
    for (const CodeEntry& entry : column.codeTable) {
        if (!value.isNull() && entry.stored == stored)
            return entry.display;
    }
    if (!column.dropDown.empty() && static_cast<std::size_t>(index) < m_dropDownTexts.size()) {
        const auto& texts = m_dropDownTexts[static_cast<std::size_t>(index)];
        if (const auto found = texts.find(stored); found != texts.end() && !value.isNull())
            return found->second;
    }
    return stored;
}

long DataStore::find(std::string_view expression, long start, long end) const
{
    const std::optional<Expression> parsed = Expression::parse(expression);
    if (!parsed)
        return -1;
    const long first = std::max(1L, start);
    const long last = std::min(end, rowCount());
    ColumnIndexCache columns(m_definition);
    for (long row = first; row <= last; ++row) {
        const auto& values = m_rows[static_cast<std::size_t>(row - 1)].values;
        const auto holds = parsed->test([&](std::string_view column) -> std::optional<Value> {
            const int index = columns(column);
            if (index < 0)
                return std::nullopt;
            return values[static_cast<std::size_t>(index)];
        });
        if (!holds)
            return -1;
        if (*holds)
            return row;
    }
    return 0;
}

int DataStore::setFilter(std::string_view expression)
{
    if (!expression.empty() && !Expression::parse(expression))
        return -1;
    m_filter = std::string(expression);
    return 1;
}

int DataStore::filterRows(const std::string& expression, std::vector<Row>& all)
{
    const std::optional<Expression> parsed = expression.empty() ? std::nullopt : Expression::parse(expression);
    int result = 1;
    ColumnIndexCache columns(m_definition);
    for (Row& row : all) {
        bool shown = true;
        if (parsed) {
            const auto holds = parsed->test([&](std::string_view column) -> std::optional<Value> {
                const int index = columns(column);
                if (index < 0)
                    return std::nullopt;
                return row.values[static_cast<std::size_t>(index)];
            });
            shown = holds.value_or(false);
            if (!holds)
                result = -1;
        }
        (shown ? m_rows : m_filtered).push_back(std::move(row));
    }
    return result;
}

int DataStore::filter()
{
    // Rows that come back from the filter buffer are sorted in by the list's sort; when
    // none come back, the shown rows keep their order and no sort is needed.
    const bool merging = !m_filtered.empty();
    const RowKey current = rowKey(m_currentRow);
    std::vector<Row> all = std::move(m_rows);
    all.insert(all.end(), std::make_move_iterator(m_filtered.begin()), std::make_move_iterator(m_filtered.end()));
    m_rows.clear();
    m_filtered.clear();
    const int result = filterRows(m_filter, all);
    if (merging)
        sortRows(m_rows);
    placeCurrentRow(current, m_currentRow, m_currentRow);
    contentsChanged(Change::Rows);
    return result;
}

int DataStore::setSort(std::string_view sortText)
{
    if (!sortKeysOf(sortText, m_definition))
        return -1;
    m_sort = std::string(sortText);
    return 1;
}

bool DataStore::sortRows(std::vector<Row>& rows) const
{
    const auto keys = sortKeysOf(m_sort, m_definition);
    if (!keys)
        return false;
    if (keys->empty() || rows.size() < 2)
        return true;
    // The rows' key cells are read out once, into one array, so a comparison reads no row
    // and converts no number; the rows are then sorted through their positions.
    const std::size_t keyCount = keys->size();
    std::vector<SortCell> cells;
    cells.reserve(rows.size() * keyCount);
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t k = 0; k < keyCount && i + ahead < rows.size(); ++k)
            prefetchCells(&rows[i + ahead].values[static_cast<std::size_t>((*keys)[k].column)], 1, Use::Read);
        for (const SortKey& key : *keys)
            cells.push_back(sortCellOf(rows[i].values[static_cast<std::size_t>(key.column)]));
    }
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const SortCell* x = &cells[a * keyCount];
        const SortCell* y = &cells[b * keyCount];
        for (std::size_t k = 0; k < keyCount; ++k) {
            const int c = compareSortCells(x[k], y[k]);
            if (c != 0)
                return (*keys)[k].descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
    return true;
}

int DataStore::sort()
{
    const RowKey current = rowKey(m_currentRow);
    if (!sortRows(m_rows))
        return -1;
    placeCurrentRow(current, m_currentRow, m_currentRow);
    contentsChanged(Change::Rows);
    return 1;
}

void DataStore::setKeyColumns(std::vector<std::string> columns) { m_keyColumns = std::move(columns); }

std::vector<int> DataStore::keyIndexes() const
{
    std::vector<int> indexes;
    for (const std::string& column : m_keyColumns) {
        const int index = columnIndex(column);
        if (index < 0)
            return {};
        indexes.push_back(index);
    }
    return indexes;
}

DataStore::RowKey DataStore::rowKey(long row) const
{
    RowKey key;
    if (!validRow(row))
        return key;
    const Row& values = m_rows[static_cast<std::size_t>(row - 1)];
    for (const int index : keyIndexes())
        key.push_back(values.values[static_cast<std::size_t>(index)]);
    return key;
}

long DataStore::findRowByKey(const RowKey& key, long first) const
{
    const std::vector<int> indexes = keyIndexes();
    if (key.empty() || key.size() != indexes.size())
        return 0;
    const auto holds = [&](std::size_t row) {
        const std::vector<Value>& values = m_rows[row].values;
        for (std::size_t k = 0; k < key.size(); ++k) {
            if (!(values[static_cast<std::size_t>(indexes[k])] == key[k]))
                return false;
        }
        return true;
    };
    // Most refreshes leave the row where it was: looked at first.
    if (validRow(first) && holds(static_cast<std::size_t>(first - 1)))
        return first;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (holds(row))
            return static_cast<long>(row) + 1;
    }
    return 0;
}

void DataStore::placeCurrentRow(const RowKey& key, long before, long fallback)
{
    if (m_rows.empty()) {
        m_currentRow = 0;
        return;
    }
    const long found = findRowByKey(key, before);
    m_currentRow = found > 0 ? found : std::clamp(fallback, 1L, rowCount());
}

int DataStore::setSqlSelect(std::string_view select)
{
    if (!hasDefinition() || trim(select).empty())
        return -1;
    m_definition.select = std::string(select);
    return 1;
}

int DataStore::selectRow(long row, bool on)
{
    if (row == 0) {
        for (Row& r : m_rows)
            r.selected = on;
    } else if (validRow(row)) {
        m_rows[static_cast<std::size_t>(row - 1)].selected = on;
    } else {
        return -1;
    }
    contentsChanged(Change::Values);
    return 1;
}

bool DataStore::isSelected(long row) const
{
    return validRow(row) && m_rows[static_cast<std::size_t>(row - 1)].selected;
}

long DataStore::getSelectedRow(long after) const
{
    for (long row = std::max(after, 0L) + 1; row <= rowCount(); ++row) {
        if (isSelected(row))
            return row;
    }
    return 0;
}

int DataStore::setRow(long row)
{
    if (!validRow(row))
        return -1;
    m_currentRow = row;
    contentsChanged(Change::Values);
    return 1;
}

std::string DataStore::getColumnName() const
{
    if (m_currentColumn < 1 || static_cast<std::size_t>(m_currentColumn) > m_definition.columns.size())
        return {};
    return m_definition.columns[static_cast<std::size_t>(m_currentColumn - 1)].name;
}

int DataStore::setColumn(int column)
{
    if (column < 1 || static_cast<std::size_t>(column) > m_definition.columns.size())
        return -1;
    m_currentColumn = column;
    contentsChanged(Change::Values);
    return 1;
}

int DataStore::setColumn(std::string_view column) { return setColumn(columnIndex(column) + 1); }

std::string DataStore::describe(std::string_view item) const
{
    const std::string wanted = lower(item);
    if (wanted == "datawindow.syntax")
        return hasDefinition() ? m_definition.syntax() : std::string();
    if (wanted == "datawindow.table.select")
        return m_definition.select;
    if (wanted.ends_with(".text")) {
        const std::string object = wanted.substr(0, wanted.size() - 5);
        for (const BandObject& text : m_definition.texts) {
            if (lower(text.name) == object)
                return text.text;
        }
    }
    return "!";
}

int DataStore::create(std::string_view syntax, std::string& error)
{
    std::optional<ListDefinition> definition = ListDefinition::fromSyntax(syntax, error);
    if (!definition)
        return -1;
    setDefinition(std::move(*definition));
    return 1;
}

int DataStore::setObjectText(std::string_view object, std::string_view text)
{
    const std::string wanted = lower(object);
    for (BandObject& candidate : m_definition.texts) {
        if (lower(candidate.name) == wanted) {
            candidate.text = std::string(text);
            contentsChanged(Change::Values);
            return 1;
        }
    }
    return -1;
}

} // namespace wp
