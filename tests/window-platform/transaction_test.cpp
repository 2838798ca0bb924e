#include "tests/window-platform/EmbeddedDatabase.h"

#include "window-platform/core/ListLibrary.h"
#include "window-platform/data/DataStore.h"
#include "window-platform/data/Transaction.h"

#include <gtest/gtest.h>

using namespace wp;

namespace {

const char* kSchema = "CREATE TABLE t (k char(10) COLLATE CITRIM PRIMARY KEY, v INTEGER, s TEXT);"
                      "INSERT INTO t VALUES ('a', 1, '甲');"
                      "INSERT INTO t VALUES ('b', 2, NULL);";
// One cell of every kind the embedded server stores, in a column without a type.
const char* kCellsSchema = "CREATE TABLE cells (id INTEGER, x);"
                           "INSERT INTO cells VALUES (1, 12), (2, 2.5), (3, '7.5'), (4, NULL), (5, X'6869'),"
                           " (6, '一段超过十六个字节的文字');";

class TransactionObject : public wp_test::EmbeddedDatabase {
protected:
    void SetUp() override
    {
        EmbeddedDatabase::SetUp();
        makeDatabase(dbserver_test::onPostgres() ? std::string(kSchema) : std::string(kSchema) + kCellsSchema);
        fillProfile(m_sqlca);
        ASSERT_EQ(m_sqlca.connect(), 0) << m_sqlca.SQLErrText;
    }
    long countOf(Transaction& transaction, const std::string& key)
    {
        std::int32_t n = -1;
        transaction.selectInto("SELECT COUNT(*) FROM t WHERE k = ?", {Value(key)}, {&n});
        return n;
    }
    Transaction m_sqlca;
};

} // namespace

TEST_F(TransactionObject, SingleRowSelectReadsIntoHostVariablesOrLeavesThemUnchanged)
{
    std::string s = "unchanged";
    std::int32_t v = -7;
    EXPECT_EQ(m_sqlca.selectInto("SELECT s, v FROM t WHERE k = ?", {Value("A ")}, {&s, &v}), 0);
    EXPECT_EQ(s, "甲") << "text compares without case and trailing blanks";
    EXPECT_EQ(v, 1);
    s = "unchanged";
    EXPECT_EQ(m_sqlca.selectInto("SELECT s, v FROM t WHERE k = ?", {Value("zz")}, {&s, &v}), 100);
    EXPECT_EQ(s, "unchanged");
    EXPECT_EQ(v, 1);
    EXPECT_EQ(m_sqlca.selectInto("SELECT s FROM t WHERE k = 'b'", {}, {&s}), 0);
    EXPECT_EQ(s, "") << "a null reads as empty text";
    std::int32_t big = -7;
    EXPECT_EQ(m_sqlca.selectInto("SELECT 99999999999", {}, {&big}), 0);
    EXPECT_EQ(big, 0) << "a number too large for its variable reads as 0";
}

TEST_F(TransactionObject, AFailingStatementGivesMinusOneAndATextWithoutThePassword)
{
    // The unterminated literal makes the engine quote it back in its error text.
    EXPECT_EQ(m_sqlca.execute(std::string("INSERT INTO t VALUES ('") + dbserver_test::kPassword), -1);
    EXPECT_FALSE(m_sqlca.SQLErrText.empty());
    EXPECT_EQ(m_sqlca.SQLErrText.find(dbserver_test::kPassword), std::string::npos) << m_sqlca.SQLErrText;
    EXPECT_EQ(m_sqlca.execute("SELECT nosuch FROM t"), -1);
    EXPECT_EQ(m_sqlca.execute("SELECT v FROM t"), 0);
    EXPECT_TRUE(m_sqlca.SQLErrText.empty());

    Transaction wrong;
    fillProfile(wrong, "not-the-password");
    EXPECT_EQ(wrong.connect(), -1);
    EXPECT_FALSE(wrong.isConnected());
    EXPECT_EQ(wrong.SQLErrText.find("not-the-password"), std::string::npos) << wrong.SQLErrText;
    EXPECT_EQ(wrong.execute("SELECT 1"), -1) << "statements on an unconnected object fail";
}

TEST_F(TransactionObject, WithAutoCommitOffChangesWaitForCommit)
{
    Transaction other;
    fillProfile(other);
    ASSERT_EQ(other.connect(), 0);
    ASSERT_EQ(m_sqlca.execute("INSERT INTO t (k, v) VALUES (?, ?)", {Value("c"), Value(3)}), 0);
    EXPECT_EQ(countOf(other, "c"), 0);
    EXPECT_EQ(m_sqlca.commit(), 0);
    EXPECT_EQ(countOf(other, "c"), 1);

    ASSERT_EQ(m_sqlca.execute("DELETE FROM t WHERE k = 'c'"), 0);
    EXPECT_EQ(m_sqlca.disconnect(), 0);
    EXPECT_EQ(countOf(other, "c"), 1) << "disconnecting rolls back what was not committed";
}

TEST_F(TransactionObject, WithAutoCommitOnEachStatementCommitsItself)
{
    Transaction other;
    fillProfile(other);
    ASSERT_EQ(other.connect(), 0);
    m_sqlca.AutoCommit = true;
    ASSERT_EQ(m_sqlca.execute("INSERT INTO t (k, v) VALUES ('d', 4)"), 0);
    EXPECT_EQ(countOf(other, "d"), 1);
    EXPECT_EQ(m_sqlca.execute("UPDATE t SET v = 5 WHERE k = 'nosuch'"), 100) << "a change that touches no row";
}

TEST_F(TransactionObject, CursorsFetchRowByRow)
{
    Cursor cursor = m_sqlca.declareCursor("SELECT k, v FROM t WHERE v >= ? ORDER BY k", {Value(1)});
    ASSERT_EQ(cursor.open(), 0);
    std::string k;
    double v = 0;
    std::vector<std::string> keys;
    while (cursor.fetch({&k, &v}) == 0)
        keys.push_back(k);
    EXPECT_EQ(m_sqlca.SQLCode, 100);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(k, "b") << "the fetch that found no row left the targets";
    cursor.close();
    EXPECT_EQ(cursor.fetch({&k}), -1) << "a closed cursor fetches nothing";
}

TEST_F(TransactionObject, ListsRetrieveThroughItWithBoundArguments)
{
    ListDefinition d;
    d.name = "d_t";
    d.columns = {{"k", ColumnType::Text, 10, "k"}, {"v", ColumnType::Integer, 0, "v"}};
    d.select = "SELECT k, v FROM t WHERE v <= :p_max";
    d.arguments = {"p_max"};
    d.sort = "v D";
    DataStore list;
    list.setDefinition(d);
    list.setTransObject(m_sqlca);
    EXPECT_EQ(list.retrieve({Value(2)}), 2);
    EXPECT_EQ(list.getItemString(1, "k"), "b") << "the definition's sort follows the retrieval";
    EXPECT_EQ(list.getItemStatus(1), RowStatus::NotModified);

    std::string reported;
    DataStore::setDatabaseErrorReporter([&](const std::string& text) { reported = text; });
    ASSERT_EQ(list.setSqlSelect("SELECT k, v FROM nosuch"), 1);
    EXPECT_EQ(list.retrieve(), -1);
    EXPECT_NE(reported.find("nosuch"), std::string::npos) << reported;
    EXPECT_EQ(list.rowCount(), 0) << "a failed retrieval leaves the list empty";
    DataStore::setDatabaseErrorReporter(nullptr);
}

TEST_F(TransactionObject, ARetrievalTurnsEveryKindOfCellIntoItsColumnsType)
{
    FOH_EMBEDDED_SERVER_ONLY("a column without a type holds cells of every kind in SQLite alone");
    ListDefinition d;
    d.name = "d_cells";
    d.columns = {{"id", ColumnType::Integer, 0, "id"}, {"text", ColumnType::Text, 40, "x"},
        {"whole", ColumnType::Integer, 0, "x"}, {"real", ColumnType::Real, 0, "x"},
        {"amount", ColumnType::Decimal, 0, "x", 2}};
    d.select = "SELECT id, x, x, x, x FROM cells ORDER BY id";
    const std::string long_text = "一段超过十六个字节的文字";
    const Decimal zero = Decimal::fromText("0", 2);
    // By id: the cell as a text, whole number, real and decimal column holds it.
    const std::vector<std::vector<Value>> expected = {
        {Value("12"), Value(12), Value(12.0), Value(Decimal::fromText("12", 2))},
        {Value("2.5"), Value(3), Value(2.5), Value(Decimal::fromText("2.5", 2))},
        {Value("7.5"), Value(8), Value(7.5), Value(Decimal::fromText("7.5", 2))},
        {Value(), Value(), Value(), Value()},
        {Value("hi"), Value(0), Value(0.0), Value(zero)},
        {Value(long_text), Value(0), Value(0.0), Value(zero)},
    };
    DataStore list;
    list.setDefinition(d);
    list.setTransObject(m_sqlca);
    // The second retrieval reads the rows in the other order into the first one's
    // storage, so every cell takes a value of another kind than it held.
    for (const char* order : {"ASC", "DESC"}) {
        list.setSqlSelect(std::string("SELECT id, x, x, x, x FROM cells ORDER BY id ") + order);
        ASSERT_EQ(list.retrieve(), 6) << m_sqlca.SQLErrText;
        for (long row = 1; row <= 6; ++row) {
            const auto id = static_cast<std::size_t>(list.getItemNumber(row, "id"));
            ASSERT_TRUE(id >= 1 && id <= 6);
            for (int column = 2; column <= 5; ++column)
                EXPECT_EQ(list.getItem(row, column), expected[id - 1][static_cast<std::size_t>(column - 2)])
                    << order << ": id " << id << ", column " << column;
        }
    }
}

TEST_F(TransactionObject, ARetrievalWithKeyColumnsKeepsTheCurrentRowOnItsRowWhereverTheNewRowsPutIt)
{
    ListDefinition d;
    d.name = "d_t";
    d.columns = {{"k", ColumnType::Text, 10, "k"}, {"v", ColumnType::Integer, 0, "v"}};
    d.select = "SELECT k, v FROM t";
    d.sort = "v A";
    DataStore list;
    list.setDefinition(d);
    list.setTransObject(m_sqlca);
    list.setKeyColumns({"k"});
    ASSERT_EQ(list.retrieve(), 2);
    ASSERT_EQ(list.setRow(1), 1); // 'a', v 1
    struct Step {
        const char* change;
        const char* current; // k of the current row after the retrieval
    } steps[] = {
        {"INSERT INTO t VALUES ('c', 0, NULL)", "a"}, // a row before it
        {"UPDATE t SET v = 9 WHERE k = 'a'", "a"}, // the row itself moves to the end
        {"DELETE FROM t WHERE k = 'a'", "c"}, // gone: the first row
    };
    for (const Step& step : steps) {
        ASSERT_NE(m_sqlca.execute(step.change), -1) << m_sqlca.SQLErrText;
        ASSERT_EQ(m_sqlca.commit(), 0);
        list.retrieve();
        EXPECT_EQ(list.getItemString(list.getRow(), "k"), step.current) << step.change;
    }
}

TEST_F(TransactionObject, OnlyAFailureOfTheMomentMayBeTriedAgain)
{
    Transaction other;
    other.copyProfile(m_sqlca);
    EXPECT_EQ(other.LogPass, m_sqlca.LogPass);
    ASSERT_EQ(other.connect(), 0) << "the copied profile connects as the same login";
    // `other` holds the write lock in an open transaction.
    ASSERT_EQ(other.execute("UPDATE t SET v = 5 WHERE k = 'a'"), 0);
    struct Case {
        const char* sql;
        long code;
        bool mayRetry;
    } cases[] = {
        {"UPDATE t SET v = 6 WHERE k = 'b'", -1, true}, // waits out the busy time-out
        {"UPDATE nosuch SET v = 6", -1, false},
        {"SELECT v FROM t", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_sqlca.execute(c.sql), c.code) << c.sql;
        EXPECT_EQ(m_sqlca.mayRetry(), c.mayRetry) << c.sql << ": " << m_sqlca.SQLErrText;
        m_sqlca.rollback();
    }
    ASSERT_EQ(other.rollback(), 0);
    EXPECT_EQ(m_sqlca.execute("UPDATE t SET v = 6 WHERE k = 'b'"), 0) << "the same change, once the lock is gone";
    EXPECT_FALSE(m_sqlca.mayRetry());
    m_sqlca.rollback();
}
