#include "tests/dish-serving/pass/PassDatabase.h"

#include "dish-serving/pass/PassDefinitions.h"

#include "window-platform/core/ListLibrary.h"
#include "window-platform/data/DataStore.h"

#include <gtest/gtest.h>

using quillet::sqlca;

namespace {

class Definitions : public pass_test::PassDatabase {
protected:
    void SetUp() override
    {
        PassDatabase::SetUp();
        quillet::registerPassDefinitions();
    }
    void open(wp::DataStore& list, const char* name)
    {
        ASSERT_TRUE(list.setDataObject(name)) << name;
        list.setTransObject(sqlca);
    }
};

std::vector<std::string> column(const wp::DataStore& list, const char* name, bool shown = false)
{
    std::vector<std::string> values;
    for (long row = 1; row <= list.rowCount(); ++row)
        values.push_back(shown ? list.displayText(row, name) : list.getItemString(row, name));
    return values;
}

using Strings = std::vector<std::string>;

} // namespace

TEST_F(Definitions, EverySqlDefinitionRetrievesFromTheEmptyShippedDatabase)
{
    const auto definitions = quillet::passDefinitions();
    ASSERT_EQ(definitions.size(), 13u);
    for (const wp::ListDefinition& definition : definitions) {
        wp::DataStore list;
        open(list, definition.name.c_str());
        if (definition.select.empty())
            continue;
        EXPECT_EQ(list.retrieve({wp::Value("X")}), 0) << definition.name << ": " << sqlca.SQLErrText;
    }
}

TEST_F(Definitions, EachDefinitionSurvivesItsOwnSyntax)
{
    for (const wp::ListDefinition& definition : quillet::passDefinitions()) {
        wp::DataStore list;
        open(list, definition.name.c_str());
        wp::DataStore again;
        std::string error;
        ASSERT_EQ(again.create(list.describe("datawindow.syntax"), error), 1) << definition.name << ": " << error;
        EXPECT_TRUE(again.definition() == definition) << definition.name;
    }
}

TEST_F(Definitions, OpenDishLinesListOpenOrdersAndDishesOnThePassOnce)
{
    const std::pair<const char*, wp::Value> dishes[]
        = {{"D_NULL", wp::Value()}, {"D_EMPTY", ""}, {"D_ONE", "1"}, {"D_ZERO", "0"}, {"D_X", "X"}};
    int n = 0;
    for (const auto& [code, dymc] : dishes) {
        dish(code, "01", dymc);
        openOrderWithLine("O" + std::to_string(++n), "001", {{"cpbm", code}});
    }
    dish("D_SHARED", "01");
    dish("D_SHARED", "02");
    openOrderWithLine("O6", "001", {{"cpbm", "D_SHARED"}});
    dish("D_OTHER", "01");
    for (const char* state : {"6", "7", "8", "9"}) {
        const std::string order = std::string("S") + state;
        insert("cy_ctxf", {{"cydh", order}, {"jzbz", state}});
        insert("cy_cpxf", {{"cydh", order}, {"cpbm", "D_OTHER"}, {"xh", "001"}, {"zzbz", "0"}});
    }

    wp::DataStore list;
    open(list, "d_cc_cpxf_l");
    ASSERT_EQ(list.retrieve(), 5) << sqlca.SQLErrText;
    EXPECT_EQ(column(list, "cydh"), (Strings{"O1", "O2", "O3", "O6", "S6"}));
}

TEST_F(Definitions, LinesSortUnservedFirstThenByDateAndTimeAndShowTheirCodesAndAmounts)
{
    dish("C001", "01");
    openOrderWithLine("202401150001000123", "001",
        {{"zzbz", "1"}, {"rq", "20240115"}, {"sj", "10:00"}, {"xsdj", 12.1}, {"xssl", -1}, {"dybz", "2"},
            {"chsj", "催菜"}, {"jsxm", "少辣"}, {"jssj", "*"}, {"jsrq", "*"}});
    insert("cy_cpxf",
        {{"cydh", "202401150001000123"}, {"cpbm", "C001"}, {"xh", "002"}, {"zzbz", "0"}, {"rq", "20240115"},
            {"sj", "11:00"}, {"xsdj", 0.125}});
    insert("cy_cpxf",
        {{"cydh", "202401150001000123"}, {"cpbm", "C001"}, {"xh", "003"}, {"zzbz", "0"}, {"rq", "20240115"},
            {"sj", "09:00"}});

    wp::DataStore list;
    open(list, "d_cc_cpxf_l");
    ASSERT_EQ(list.retrieve(), 3);
    EXPECT_EQ(column(list, "xh"), (Strings{"003", "002", "001"}));
    EXPECT_EQ(column(list, "zzbz", true), (Strings{" ", " ", "已出品"}));
    EXPECT_EQ(list.getItemString(3, "zzbz"), "1");
    EXPECT_EQ(list.getItemString(3, "xsdj"), "12.10");
    EXPECT_EQ(list.displayText(2, "xsdj"), "0.13");
    EXPECT_EQ(list.getItemString(3, "xssl"), "-1.00");
    EXPECT_LT(list.getItemNumber(3, "xssl"), 0);
    EXPECT_EQ(list.displayText(3, "dybz"), "重印");
    EXPECT_EQ(list.displayText(3, "c_yq"), "催菜 少辣 ");
    EXPECT_EQ(list.displayText(3, "c_dh"), "150001000123");
}

TEST_F(Definitions, DropDownsShowTheFirstMatchingNameFreshAtEveryRetrieval)
{
    dish("C001", "01");
    insert("cy_bfmc", {{"ctbm", "02"}, {"th", "8"}, {"mc", "二店八号"}});
    insert("cy_bfmc", {{"ctbm", "01"}, {"th", "8"}, {"mc", "八号"}});
    openOrderWithLine("A1", "001", {{"th", "8"}});
    openOrderWithLine("A2", "001", {{"th", "99"}});

    wp::DataStore list;
    open(list, "d_cc_cpxf_l");
    ASSERT_EQ(list.retrieve(), 2);
    EXPECT_EQ(column(list, "th", true), (Strings{"八号", "99"}));
    EXPECT_EQ(list.getItemString(1, "th"), "8");

    wp::Transaction cashier;
    fillProfile(cashier);
    ASSERT_EQ(cashier.connect(), 0);
    ASSERT_EQ(cashier.execute("UPDATE cy_bfmc SET mc = '牡丹厅' WHERE ctbm = '01'"), 0);
    ASSERT_EQ(cashier.commit(), 0);
    ASSERT_EQ(list.retrieve(), 2);
    EXPECT_EQ(list.displayText(1, "th"), "牡丹厅");
}

TEST_F(Definitions, SoldOutDishesShowTheDepartmentOfTheLowestRestaurantCode)
{
    insert("cy_bmmc", {{"ctbm", "02"}, {"bmbh", "01"}, {"bmbm", "B"}, {"bmmc", "二店热菜"}});
    insert("cy_bmmc", {{"ctbm", "01"}, {"bmbh", "01"}, {"bmbm", "A"}, {"bmmc", "热菜"}});
    insert("cy_cpzl", {{"cpbm", "C1"}, {"ctbm", "01"}, {"bmbh", "01"}, {"gqbz", "1"}, {"lbbm", "L1"}});
    insert("cy_cpzl", {{"cpbm", "C2"}, {"ctbm", "01"}, {"bmbh", "07"}, {"gqbz", "1"}});
    insert("cy_cpzl", {{"cpbm", "C3"}, {"ctbm", "01"}, {"gqbz", "0"}});
    insert("cy_cplb", {{"lbbh", "L1"}, {"lbmc", "凉菜"}});

    for (const char* name : {"d_xf_cpzl_l", "d_xt_gqxx"}) {
        wp::DataStore list;
        open(list, name);
        ASSERT_EQ(list.retrieve(), 2) << name;
        EXPECT_EQ(column(list, "bmbh", true), (Strings{"热菜", "07"})) << name;
        EXPECT_EQ(column(list, "c_xh", true), (Strings{"1", "2"})) << name;
    }
    wp::DataStore search;
    open(search, "d_xt_cpzl_s");
    ASSERT_EQ(search.retrieve(), 3);
    EXPECT_EQ(search.displayText(1, "lbbm"), "凉菜");
    EXPECT_EQ(search.describe("t_bzj.text"), "标准价");
    EXPECT_EQ(search.definition().headerOf("xsdj")->name, "t_bzj");
}

TEST_F(Definitions, OrderLinesTakeTheirOrderAsArgument)
{
    dish("C001", "01");
    openOrderWithLine("A1", "002", {{"dyjh", "P1"}});
    openOrderWithLine("A2", "001");
    insert("cy_cpxf", {{"cydh", "A1"}, {"cpbm", "C002"}, {"xh", "001"}});
    insert("xt_dmb", {{"lb", "1"}, {"xm", "打印设备"}, {"bm", "P1"}, {"mc", "厨房打印机"}});
    wp::DataStore list;
    open(list, "d_cc_cpmx_l");
    ASSERT_EQ(list.retrieve({wp::Value("A1")}), 2);
    EXPECT_EQ(column(list, "xh"), (Strings{"001", "002"}));
    EXPECT_EQ(list.displayText(2, "dyjh"), "厨房打印机");
}
