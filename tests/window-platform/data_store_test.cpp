#include "window-platform/data/DataStore.h"

#include "window-platform/core/ListLibrary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace wp;

namespace {

ListDefinition roomMap()
{
    ListDefinition d;
    d.name = "d_rooms";
    d.columns = {
        {"lch", ColumnType::Text, 20, "lch"}, {"zt", ColumnType::Text, 10, "zt"}, {"n", ColumnType::Integer, 0, "n"}};
    d.texts = {{"lch_t", "header", "行", {0, 0, 100, 64}}};
    return d;
}

// Rows (lch, zt, n): ("01","OC",3) ("02","VC",1) ("03","OC",2)
void fill(DataStore& list)
{
    list.setDefinition(roomMap());
    const char* rows[][2] = {{"01", "OC"}, {"02", "VC"}, {"03", "OC"}};
    const int counts[] = {3, 1, 2};
    for (int i = 0; i < 3; ++i) {
        const long row = list.insertRow(0);
        list.setItem(row, "lch", rows[i][0]);
        list.setItem(row, "zt", rows[i][1]);
        list.setItem(row, 3, counts[i]);
    }
}

} // namespace

TEST(DataStore, RowsAreFilledReadAndFound)
{
    DataStore list;
    fill(list);
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.getItemString(2, "LCH"), "02");
    EXPECT_EQ(list.getItemNumber(1, "n"), 3);
    EXPECT_EQ(list.setItem(1, "n", "7"), 1);
    EXPECT_EQ(list.getItem(1, "n"), Value(7)) << "a value takes its column's type";
    EXPECT_EQ(list.getItemStatus(1), RowStatus::NewModified);
    EXPECT_EQ(list.find("lch='03'", 1, list.rowCount()), 3);
    EXPECT_EQ(list.find("zt='OC'", 2, 99), 3);
    EXPECT_EQ(list.find("zt='XX'", 1, 3), 0);
    EXPECT_EQ(list.find("zt=", 1, 3), -1);
    EXPECT_EQ(list.insertRow(2), 2);
    EXPECT_EQ(list.rowCount(), 4);
    EXPECT_TRUE(list.getItem(2, "lch")->isNull());
}

TEST(DataStore, UnknownRowsAndColumnsGiveTheEmptyResultsAndChangeNothing)
{
    DataStore list;
    fill(list);
    EXPECT_EQ(list.getItemString(9, "lch"), "");
    EXPECT_EQ(list.getItemString(1, "nosuch"), "");
    EXPECT_EQ(list.getItemNumber(0, "n"), 0);
    EXPECT_EQ(list.setItem(1, "nosuch", "x"), -1);
    EXPECT_EQ(list.setItem(4, "lch", "x"), -1);
    EXPECT_EQ(list.setItem(1, 9, "x"), -1);
    EXPECT_EQ(list.deleteRow(5), -1);
    EXPECT_EQ(list.insertRow(9), -1);
    EXPECT_EQ(list.setRow(0), -1);
    EXPECT_EQ(list.setColumn("nosuch"), -1);
    EXPECT_EQ(list.find("nosuch='1'", 1, 3), -1);
    EXPECT_EQ(list.setSort("nosuch A"), -1);
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.describe("nosuch.text"), "!");
}

TEST(DataStore, FilterHidesRowsAndAnEmptyFilterShowsThemAgain)
{
    DataStore list;
    fill(list);
    ASSERT_EQ(list.setFilter("zt='OC'"), 1);
    EXPECT_EQ(list.filter(), 1);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.filteredCount(), 1);
    EXPECT_EQ(list.getItemString(2, "lch"), "03");
    EXPECT_EQ(list.setFilter("zt="), -1);
    ASSERT_EQ(list.setFilter(""), 1);
    list.filter();
    EXPECT_EQ(list.rowCount(), 3);
}

TEST(DataStore, SortDeleteAndHighlight)
{
    DataStore list;
    fill(list);
    ASSERT_EQ(list.setSort("zt D, n A"), 1);
    list.sort();
    EXPECT_EQ(list.getItemString(1, "lch"), "02");
    EXPECT_EQ(list.getItemString(2, "lch"), "03");
    EXPECT_EQ(list.getItemString(3, "lch"), "01");
    list.selectRow(0, true);
    list.selectRow(2, false);
    EXPECT_TRUE(list.isSelected(1));
    EXPECT_FALSE(list.isSelected(2));
    EXPECT_EQ(list.getSelectedRow(1), 3);
    ASSERT_EQ(list.setRow(3), 1);
    EXPECT_EQ(list.deleteRow(0), 1);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.getRow(), 2);
    EXPECT_EQ(list.deletedCount(), 0) << "a new row leaves no trace when deleted";
    list.reset();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.getRow(), 0);
}

TEST(DataStore, SortOrdersNullsFirstTextsBytewiseNumbersByValueAndKeepsTies)
{
    ListDefinition d;
    d.name = "d_sorted";
    d.columns = {{"id", ColumnType::Integer, 0, "id"}, {"t", ColumnType::Text, 20, "t"},
        {"n", ColumnType::Integer, 0, "n"}, {"d", ColumnType::Decimal, 0, "d", 2}};
    // (id, t, n, d); a null where the value is absent.
    struct Line {
        std::optional<std::string> t;
        std::optional<int> n;
        const char* d;
    };
    const Line lines[] = {
        {"20261216B", 10, "1.5"}, // 1
        {"20261216", 2, "-2"}, // 2
        {std::nullopt, std::nullopt, nullptr}, // 3
        {"20261216A", 2, "10"}, // 4
        {"é", 10, "1.50"}, // 5: UTF-8 bytes sort above ASCII
        {"2026121", std::nullopt, "0.25"}, // 6
        {"", 2, nullptr}, // 7
        {"20261216A", 10, "-2"}, // 8
        {std::string("2026121\0", 8), 2, "0.25"}, // 9: its first eight bytes are those of 6
    };
    DataStore list;
    list.setDefinition(d);
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        const long row = list.insertRow(0);
        list.setItem(row, "id", static_cast<int>(i + 1));
        if (lines[i].t)
            list.setItem(row, "t", *lines[i].t);
        if (lines[i].n)
            list.setItem(row, "n", *lines[i].n);
        if (lines[i].d)
            list.setItem(row, "d", lines[i].d);
    }
    const struct {
        const char* sort;
        std::vector<int> ids;
        const char* rule;
    } cases[] = {
        {"t A", {3, 7, 6, 9, 2, 4, 8, 1, 5}, "null first; a prefix before its longer texts, past eight bytes too"},
        {"t D", {5, 1, 4, 8, 2, 9, 6, 7, 3}, "descending reverses it, ties keep their order"},
        {"n A", {3, 6, 2, 4, 7, 9, 1, 5, 8}, "numbers by value, not as texts; equal ones keep their order"},
        {"n D, t A", {8, 1, 5, 7, 9, 2, 4, 3, 6}, "a second key orders the ties of the first"},
        {"d A", {3, 7, 2, 8, 6, 9, 1, 5, 4}, "decimals by value"},
        {"#4 D, #1 D", {4, 5, 1, 9, 6, 8, 2, 7, 3}, "columns by number"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(list.setSort(c.sort), 1) << c.sort;
        ASSERT_EQ(list.sort(), 1) << c.sort;
        std::vector<int> ids;
        for (long row = 1; row <= list.rowCount(); ++row)
            ids.push_back(static_cast<int>(list.getItemNumber(row, "id")));
        EXPECT_EQ(ids, c.ids) << c.sort << ": " << c.rule;
        // Each case starts from the rows in their first order.
        ASSERT_EQ(list.setSort("id A"), 1);
        list.sort();
    }
}

TEST(DataStore, SyntaxDescribesTheListAndMakesItAnew)
{
    DataStore list;
    fill(list);
    ASSERT_EQ(list.setObjectText("lch_t", "排"), 1);
    const std::string syntax = list.describe("DataWindow.Syntax");
    std::string error;
    DataStore copy;
    ASSERT_EQ(copy.create(syntax, error), 1) << error;
    EXPECT_EQ(copy.describe("lch_t.text"), "排");
    EXPECT_EQ(copy.dataObject(), "d_rooms");
    EXPECT_EQ(copy.create("table(", error), -1);
    EXPECT_EQ(copy.dataObject(), "d_rooms") << "a failed create leaves the list";
}

TEST(DataStore, MissingDataObjectLeavesAnEmptyList)
{
    DataStore list;
    EXPECT_FALSE(list.setDataObject("d_nosuch"));
    EXPECT_EQ(list.insertRow(0), -1);
    EXPECT_EQ(list.retrieve(), -1);
    ListLibrary::add(roomMap());
    EXPECT_TRUE(list.setDataObject("D_ROOMS"));
    ListLibrary::remove("d_rooms");
}

TEST(DataStore, RetrievalArgumentsAreBoundNeverSpliced)
{
    const auto [sql, values]
        = bindRetrievalArguments("SELECT a FROM t WHERE cydh = :p_dh AND b = ':p_dh' AND c = :P_DH AND d = :other",
            {"p_dh"}, {Value("x' OR 1=1")});
    EXPECT_EQ(sql, "SELECT a FROM t WHERE cydh = ? AND b = ':p_dh' AND c = ? AND d = :other");
    EXPECT_EQ(values, (std::vector<Value>{Value("x' OR 1=1"), Value("x' OR 1=1")}));
}

TEST(DataStore, KeyColumnsKeepTheCurrentRowOnItsRowThroughFilterAndSort)
{
    struct Case {
        const char* rule;
        std::vector<std::string> key;
        const char* current; // lch of the current row before
        const char* filter;
        const char* sort;
        const char* after; // lch of the current row after; "" when no row is current
    } cases[] = {
        {"the key row moves up with the sort", {"lch"}, "03", "", "n A", "03"},
        {"the key row stays current where the filter leaves it", {"lch"}, "03", "zt='OC'", "", "03"},
        {"a filtered-out key row: the row at its place", {"lch"}, "02", "zt='OC'", "", "03"},
        {"two columns together", {"zt", "lch"}, "01", "", "n A", "01"},
        {"without key columns the place is kept", {}, "03", "", "n A", "01"},
        {"a key column that is no column counts as no key", {"nosuch"}, "03", "", "n A", "01"},
        {"no row left", {"lch"}, "01", "zt='XX'", "", ""},
    };
    for (const Case& c : cases) {
        DataStore list;
        fill(list);
        list.setKeyColumns(c.key);
        ASSERT_EQ(list.setRow(list.find(std::string("lch='") + c.current + "'", 1, 3)), 1) << c.rule;
        if (*c.filter) {
            list.setFilter(c.filter);
            list.filter();
        }
        if (*c.sort) {
            list.setSort(c.sort);
            list.sort();
        }
        EXPECT_EQ(list.getItemString(list.getRow(), "lch"), c.after) << c.rule;
    }
}

TEST(DataStore, ARowIsFoundByItsKeyValuesAlone)
{
    DataStore list;
    fill(list);
    EXPECT_TRUE(list.rowKey(1).empty()) << "no key columns";
    list.setKeyColumns({"zt", "lch"});
    const DataStore::RowKey third = list.rowKey(3);
    EXPECT_EQ(third, (DataStore::RowKey{Value("OC"), Value("03")}));
    EXPECT_TRUE(list.rowKey(4).empty());
    list.setSort("n A");
    list.sort();
    EXPECT_EQ(list.findRowByKey(third), 2);
    EXPECT_EQ(list.findRowByKey({Value("VC"), Value("03")}), 0) << "every key value must match";
    EXPECT_EQ(list.findRowByKey({}), 0);
    EXPECT_EQ(list.findRowByKey({Value("OC")}), 0) << "a key of another length";
}
