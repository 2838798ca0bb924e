// The settings page's grids without widgets or database: the field rules as tables,
// the cached changes, and the grids over a store that records what it is asked to
// store and can refuse.

#include "CachedRows.h"
#include "SettingsGridStore.h"
#include "SettingsGrids.h"
#include "SettingsPageRules.h"
#include "platform/text/Gbk.h"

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

TEST(CachedRows, ChangesComeOutDeletionsModificationsInsertions)
{
    CachedRows rows(2);
    rows.load({{"01", "a"}, {"02", "b"}, {"03", "c"}});
    rows.setValue(1, 1, "B");
    rows.remove(0);
    int added = rows.append();
    rows.setValue(added, 0, "01");
    int dropped = rows.append();
    rows.remove(dropped); // added and removed: nothing to store
    rows.append(); // added and never filled: nothing to store
    rows.setValue(1, 1, "c"); // changed back: nothing to store
    std::vector<RowChange> expected{
        {RowChange::Kind::Delete, {}, {"01", "a"}},
        {RowChange::Kind::Modify, {"02", "B"}, {"02", "b"}},
        {RowChange::Kind::Insert, {"01", ""}, {}},
    };
    EXPECT_EQ(rows.changes(), expected);
    rows.markApplied();
    EXPECT_FALSE(rows.hasChanges());
    EXPECT_EQ(rows.rowCount(), 3);
    rows.setValue(2, 1, "x");
    EXPECT_EQ(rows.changes(), (std::vector<RowChange>{{RowChange::Kind::Modify, {"01", "x"}, {"01", ""}}}));
}

// Stations and terminals kept in memory; a save replaces them by applying the
// changes, unless told to fail.
class MemoryStore final : public SettingsGridStore {
public:
    std::optional<std::vector<GridValues>> Stations() override { return stations; }
    std::optional<std::vector<GridValues>> Terminals(const std::string& computer) override
    {
        std::vector<GridValues> local;
        for (const GridValues& terminal : terminals)
            for (const GridValues& station : stations)
                if (station[0] == terminal[2] && station[2] == computer)
                    local.push_back(terminal);
        return local;
    }
    bool ComputerHasStation(const std::string& computer) override
    {
        for (const GridValues& station : stations)
            if (station[2] == computer)
                return true;
        return false;
    }
    std::vector<std::pair<std::string, std::string>> TableCategories() override { return {}; }
    bool SaveTerminals(const std::vector<RowChange>& changes) override
    {
        savedTerminals.push_back(changes);
        return !fail;
    }
    bool SaveStations(const std::vector<RowChange>& changes) override
    {
        savedStations.push_back(changes);
        if (fail)
            return false;
        for (const RowChange& change : changes)
            if (change.kind == RowChange::Kind::Delete)
                std::erase_if(stations, [&](const GridValues& s) { return s[0] == change.old[0]; });
        std::erase_if(terminals, [&](const GridValues& t) {
            for (const GridValues& s : stations)
                if (s[0] == t[2])
                    return false;
            return true;
        });
        return true;
    }
    void Close() override { ++closes; }

    std::vector<GridValues> stations{
        {"01", "A", "PC1", "COM1", "1"}, {"02", "B", "PC1", "COM2", "1"}, {"03", "C", "other", "COM1", "1"}};
    std::vector<GridValues> terminals{{"001", "", "01", "1"}, {"002", "", "02", "1"}, {"003", "", "03", "1"}};
    std::vector<std::vector<RowChange>> savedTerminals, savedStations;
    bool fail = false;
    int closes = 0;
};

TEST(SettingsGrids, OpeningFillsThisComputersStationChoices)
{
    MemoryStore store;
    SettingsGrids grids(store, "pc1 ");
    store.stations[1][2] = "pc1"; // computer names compare without case or trailing blanks
    ASSERT_TRUE(grids.Open());
    EXPECT_EQ(grids.stations().rowCount(), 3);
    EXPECT_EQ(grids.stationChoices(), (std::vector<std::string>{"01", "02"}));
    grids.Close();
    EXPECT_EQ(store.closes, 1);
    EXPECT_EQ(grids.terminals().rowCount(), 0);
}

TEST(SettingsGrids, TerminalEditsFillStateStationAndZeros)
{
    MemoryStore store;
    SettingsGrids grids(store, "PC1");
    ASSERT_TRUE(grids.Open());
    int row = grids.AppendGridRow(GridTarget::Terminals).currentRow;
    ASSERT_EQ(row, 2);
    grids.EditTerminal(row, TerminalColumn::Number, "7");
    EXPECT_EQ(grids.terminals().row(row), (GridValues{"007", "", "01", "1"}));
    grids.EditTerminal(row, TerminalColumn::Station, "03"); // not one of this computer's
    EXPECT_EQ(grids.terminals().value(row, 2), "01");
    grids.EditTerminal(row, TerminalColumn::Usable, "0");
    grids.EditTerminal(row, TerminalColumn::Station, "02");
    EXPECT_EQ(grids.terminals().row(row), (GridValues{"007", "", "02", "0"}));
    // The last row has a number: another append adds; an empty last row is reused.
    int next = grids.AppendGridRow(GridTarget::Terminals).currentRow;
    EXPECT_EQ(next, 3);
    EXPECT_EQ(grids.AppendGridRow(GridTarget::Terminals).currentRow, 3);
}

TEST(SettingsGrids, RefusedStationNumberLeavesTheFieldAsItWas)
{
    MemoryStore store;
    SettingsGrids grids(store, "PC1");
    ASSERT_TRUE(grids.Open());
    EXPECT_EQ(noticeText(grids.EditStation(0, StationColumn::Number, "2")), "编号不能重复!");
    EXPECT_EQ(grids.stations().value(0, 0), "01");
    int row = grids.AppendGridRow(GridTarget::Stations).currentRow;
    EXPECT_EQ(grids.EditStation(row, StationColumn::Number, "5"), std::nullopt);
    EXPECT_EQ(grids.stations().row(row), (GridValues{"05", "", "", "", "1"}));
    grids.EditStation(row, StationColumn::Port, "com9");
    EXPECT_EQ(grids.stations().value(row, 3), "COM1");
}

TEST(SettingsGrids, NoStationOfThisComputerRefusesNewTerminals)
{
    MemoryStore store;
    SettingsGrids grids(store, "PC2");
    ASSERT_TRUE(grids.Open());
    SettingsGrids::AppendResult result = grids.AppendGridRow(GridTarget::Terminals);
    EXPECT_EQ(noticeText(result.notice), "请在左边添加本机的无线基站后再加点菜机!");
    EXPECT_EQ(grids.terminals().rowCount(), 0);
}

TEST(SettingsGrids, FailedSaveKeepsTheChangesCached)
{
    MemoryStore store;
    SettingsGrids grids(store, "PC1");
    ASSERT_TRUE(grids.Open());
    grids.EditTerminal(0, TerminalColumn::FactoryNumber, "X1");
    store.fail = true;
    std::optional<FieldNotice> notice = grids.B1Click(GridTarget::Terminals);
    EXPECT_EQ(noticeText(notice), "保存失败!");
    EXPECT_EQ(notice->caption, utf8ToGbk("提示"));
    EXPECT_TRUE(grids.terminals().hasChanges());
    store.fail = false;
    EXPECT_EQ(grids.B1Click(GridTarget::Terminals), std::nullopt);
    EXPECT_FALSE(grids.terminals().hasChanges());
    EXPECT_EQ(store.savedTerminals.size(), 2u);
    EXPECT_EQ(store.savedTerminals[0], store.savedTerminals[1]);
}

TEST(SettingsGrids, DuplicateKeysStoreNothing)
{
    MemoryStore store;
    SettingsGrids grids(store, "PC1");
    ASSERT_TRUE(grids.Open());
    grids.EditTerminal(1, TerminalColumn::Station, "01");
    grids.EditTerminal(1, TerminalColumn::Number, "1");
    EXPECT_EQ(noticeText(grids.B1Click(GridTarget::Terminals)), "同一基站的点菜机编号不能重复,请检查!");
    EXPECT_TRUE(store.savedTerminals.empty());
}

TEST(SettingsGrids, SavingStationsReadsTheTerminalsAgain)
{
    MemoryStore store;
    SettingsGrids grids(store, "PC1");
    ASSERT_TRUE(grids.Open());
    grids.DeleteGridRow(GridTarget::Stations, 0);
    grids.AppendGridRow(GridTarget::Stations); // left empty: not stored
    EXPECT_EQ(grids.B1Click(GridTarget::Stations), std::nullopt);
    ASSERT_EQ(store.savedStations.size(), 1u);
    EXPECT_EQ(store.savedStations[0],
        (std::vector<RowChange>{{RowChange::Kind::Delete, {}, {"01", "A", "PC1", "COM1", "1"}}}));
    EXPECT_EQ(grids.stations().rowCount(), 2);
    ASSERT_EQ(grids.terminals().rowCount(), 1);
    EXPECT_EQ(grids.terminals().value(0, 0), "002");
    EXPECT_EQ(grids.stationChoices(), (std::vector<std::string>{"02"}));
}

} // namespace
