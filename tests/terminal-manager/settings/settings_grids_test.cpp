// The settings page's grids without widgets: the field rules as tables, and the
// grids over tavrin's database on an instance of the test's own.

#include "platform/text/Gbk.h"
#include "terminal-manager/settings/SettingsGrids.h"
#include "terminal-manager/settings/SettingsPageRules.h"

#include "tests/support/MocyInstance.h"

#include <gtest/gtest.h>

using namespace tavrin;
using platform::text::utf8ToGbk;

namespace {

std::optional<std::string> noticeText(const std::optional<FieldNotice>& notice)
{
    if (!notice)
        return std::nullopt;
    return platform::text::gbkToUtf8(notice->text);
}

TEST(StationNumber, RulesOfTheNumberColumn)
{
    struct Case {
        const char* rule;
        const char* typed;
        std::vector<std::string> column; // the grid's numbers, the edited row first
        bool accepted;
        const char* stored;
        const char* notice;
    };
    const Case cases[] = {
        {"one digit gets a zero in front", "5", {"", "01"}, true, "05", nullptr},
        {"two digits stay", "08", {"", "01"}, true, "08", nullptr},
        {"above 8 is refused", "9", {""}, false, "", "编号不能大于8"},
        {"another row with the number", "5", {"", "05"}, false, "", "编号不能重复!"},
        {"the value counts, not the text", "05", {"", "5"}, false, "", "编号不能重复!"},
        {"the row's own old number is no duplicate", "5", {"05", "01"}, true, "05", nullptr},
        {"a point refuses silently", "5.0", {""}, false, "", nullptr},
        {"nothing typed refuses silently", "", {""}, false, "", nullptr},
    };
    for (const Case& c : cases) {
        StationNumberCheck check = CheckStationNumber(c.typed, c.column, 0);
        EXPECT_EQ(check.accepted, c.accepted) << c.rule;
        EXPECT_EQ(check.stored, c.stored) << c.rule;
        EXPECT_EQ(noticeText(check.notice), c.notice ? std::optional<std::string>(c.notice) : std::nullopt) << c.rule;
    }
}

TEST(PickLists, ValuesOutsideTheListBecomeTheFirstEntry)
{
    EXPECT_EQ(PickListValue("com9", StationPortChoices()), "COM1");
    EXPECT_EQ(PickListValue("", StationPortChoices()), "COM1");
    EXPECT_EQ(PickListValue("com3", StationPortChoices()), "com3"); // in the list without regard to case
    EXPECT_EQ(PickListValue("03", {"02", "04"}), "02");
    EXPECT_EQ(PickListValue("03", {}), "03");
    EXPECT_EQ(StoredTerminalNumber("7"), "007");
    EXPECT_EQ(StoredTerminalNumber("12"), "012");
    EXPECT_EQ(StoredTerminalNumber("123"), "123");
    EXPECT_EQ(StoredTerminalNumber(""), "");
}

TEST(SaveChecks, DuplicateKeysRefuseTheSave)
{
    EXPECT_EQ(noticeText(CheckTerminalKeys({"01", "01"}, {"007", "7"})), "同一基站的点菜机编号不能重复,请检查!");
    EXPECT_EQ(CheckTerminalKeys({"01", "02"}, {"007", "007"}), std::nullopt);
    EXPECT_EQ(noticeText(CheckStationKeys({"01", "1"})), "基站编号不能重复,请检查!");
    EXPECT_EQ(CheckStationKeys({"01", "02"}), std::nullopt);
    EXPECT_EQ(CheckTerminalKeys({"01", "01"}, {"007", "7"})->caption, utf8ToGbk("提示"));
}

TEST(CheckoutBoxes, CheckoutAndQueryBillStayOpposite)
{
    TerminalSettings values;
    values.printBill = true;
    values.printConsumptionList = true;
    CheckoutBoxes off = CheckoutBoxesOf(values);
    EXPECT_EQ(off, (CheckoutBoxes{false, true, true, false, true, true}));
    values.performCheckout = true;
    CheckoutBoxes on = CheckoutBoxesOf(values);
    EXPECT_EQ(on, (CheckoutBoxes{true, false, true, true, false, false}));

    off.checkOut = true;
    EXPECT_EQ(Chk_CheckOutClick(off), (CheckoutBoxes{true, false, true, true, false, false}));
    on.checkOut = false;
    EXPECT_EQ(Chk_CheckOutClick(on), (CheckoutBoxes{false, true, false, false, false, true}));
    CheckoutBoxes query = CheckoutBoxesOf(values);
    query.queryBill = true;
    EXPECT_EQ(ChK_CXXFZDClick(query), (CheckoutBoxes{false, true, false, false, false, true}));
    query = ChK_CXXFZDClick(query);
    query.queryBill = false;
    EXPECT_EQ(ChK_CXXFZDClick(query), (CheckoutBoxes{true, false, false, true, false, false}));
}

class SettingsGridsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_instance.ready()) << m_instance.error(); }

    void run(const char* utf8Sql)
    {
        db::Database other(m_instance.settings());
        db::Status status = other.execute(utf8ToGbk(utf8Sql));
        ASSERT_TRUE(status.ok()) << status.errorText;
    }
    std::vector<std::string> rows(const char* utf8Sql)
    {
        db::Database other(m_instance.settings());
        db::ResultRows result;
        EXPECT_TRUE(other.query(utf8ToGbk(utf8Sql), {}, result).ok());
        std::vector<std::string> texts;
        for (const db::Row& row : result.rows)
            texts.push_back(platform::text::gbkToUtf8(db::valueText(row.at(0))));
        return texts;
    }
    void twoStationsOfPc1()
    {
        run("insert into 无线基站 values ('01', 'A', '1', 'PC1', 'COM1')");
        run("insert into 无线基站 values ('02', 'B', '1', 'pc1 ', 'COM2')");
        run("insert into 无线基站 values ('03', 'C', '1', 'other', 'COM1')");
        run("insert into 无线终端 values ('001', '1', 'f1', '01')");
        run("insert into 无线终端 values ('002', '1', 'f2', '02')");
        run("insert into 无线终端 values ('003', '1', 'f3', '03')");
    }

    SettingsGrids::Components components()
    {
        return {m_db, m_stations, m_terminals, m_stationUpdates, m_terminalUpdates};
    }

    testsupport::MocyInstance m_instance;
    db::Database m_db{m_instance.settings()};
    db::Query m_stations, m_terminals;
    db::UpdateSql m_stationUpdates = SettingsGrids::CatalogueUpdates(GridTarget::Stations);
    db::UpdateSql m_terminalUpdates = SettingsGrids::CatalogueUpdates(GridTarget::Terminals);
};

TEST_F(SettingsGridsTest, OpeningReadsTheStationsAndThisComputersTerminals)
{
    twoStationsOfPc1();
    SettingsGrids grids(components(), "PC1");
    ASSERT_TRUE(grids.Open());
    ASSERT_EQ(grids.rowCount(GridTarget::Stations), 3);
    EXPECT_EQ(grids.values(GridTarget::Stations, 1), (GridValues{"02", "B", "pc1 ", "COM2", "1"}));
    // Computer names compare without regard to case and trailing blanks.
    EXPECT_EQ(grids.stationChoices(), (std::vector<std::string>{"01", "02"}));
    ASSERT_EQ(grids.rowCount(GridTarget::Terminals), 2);
    EXPECT_EQ(grids.values(GridTarget::Terminals, 1), (GridValues{"002", "f2", "02", "1"}));
    grids.Close();
    EXPECT_FALSE(m_db.connected());
    EXPECT_EQ(grids.rowCount(GridTarget::Terminals), 0);
}

TEST_F(SettingsGridsTest, TerminalEditsFillStateStationAndZeros)
{
    twoStationsOfPc1();
    SettingsGrids grids(components(), "PC1");
    ASSERT_TRUE(grids.Open());
    int row = grids.AppendGridRow(GridTarget::Terminals).currentRow;
    ASSERT_EQ(row, 2);
    grids.EditTerminal(row, TerminalColumn::Number, "7");
    EXPECT_EQ(grids.values(GridTarget::Terminals, row), (GridValues{"007", "", "01", "1"}));
    grids.EditTerminal(row, TerminalColumn::Station, "03"); // not one of this computer's
    EXPECT_EQ(grids.values(GridTarget::Terminals, row)[2], "01");
    grids.EditTerminal(row, TerminalColumn::Usable, "0");
    grids.EditTerminal(row, TerminalColumn::Station, "02");
    EXPECT_EQ(grids.values(GridTarget::Terminals, row), (GridValues{"007", "", "02", "0"}));
    // The last row has a number: another append adds; an empty last row is reused.
    EXPECT_EQ(grids.AppendGridRow(GridTarget::Terminals).currentRow, 3);
    EXPECT_EQ(grids.AppendGridRow(GridTarget::Terminals).currentRow, 3);
    EXPECT_EQ(grids.B1Click(GridTarget::Terminals), std::nullopt);
    EXPECT_EQ(rows("select 基站编号 || 编号 || 可用状态 from 无线终端 order by 1"),
        (std::vector<std::string>{"010011", "020021", "020070", "030031"}));
}

TEST_F(SettingsGridsTest, EditsOfAKeyChangeOnlyThatRowAndALeftNewRowIsNotStored)
{
    twoStationsOfPc1();
    SettingsGrids grids(components(), "PC1");
    ASSERT_TRUE(grids.Open());
    EXPECT_EQ(grids.EditStation(0, StationColumn::Number, "4"), std::nullopt);
    grids.EditStation(0, StationColumn::Name, utf8ToGbk("O'NEIL 大厅大厅大厅大厅大厅")); // cut to 16 bytes
    grids.AppendGridRow(GridTarget::Stations); // never filled
    grids.EditTerminal(0, TerminalColumn::FactoryNumber, "unsaved");
    EXPECT_EQ(grids.B1Click(GridTarget::Stations), std::nullopt);
    EXPECT_EQ(rows("select 编号 || '/' || 名称 from 无线基站 order by 1"),
        (std::vector<std::string>{"02/B", "03/C", "04/O'NEIL 大厅大厅"}));
    // Station 01 is gone and with it its terminal; the terminal grid was read again.
    EXPECT_EQ(rows("select 编号 from 无线终端 order by 1"), (std::vector<std::string>{"002", "003"}));
    EXPECT_FALSE(grids.hasChanges(GridTarget::Terminals));
    EXPECT_EQ(grids.stationChoices(), (std::vector<std::string>{"04", "02"}));
}

} // namespace
