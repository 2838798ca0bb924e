#include "dish-serving/pass/PassRules.h"
#include "dish-serving/pass/RoomMap.h"
#include "window-platform/data/DataStore.h"

#include <gtest/gtest.h>

using namespace quillet;

namespace {
const OptionalText kNull;
}

TEST(PassRules, DishLineBackgroundFollowsTheFirstRuleThatHolds)
{
    struct Case {
        double quantity;
        OptionalText chsj, jsxm, bz;
        long background;
        long foreground;
    };
    const Case cases[] = {
        {-1, "催菜", "*", "", colour::Navy, colour::White},
        {1, "*", "叫起", "", colour::Yellow, colour::Black},
        {1, "*", "*", "叫起上", colour::Yellow, colour::Black},
        {1, "催菜", "*", "", colour::Red, colour::Black},
        {1, "叫起催菜", "*", "", colour::Yellow, colour::Black},
        {1, "*", "*", "", colour::White, colour::Black},
        {1, kNull, kNull, kNull, colour::White, colour::Black},
    };
    for (const Case& c : cases) {
        DishLineMarks line;
        line.quantity = c.quantity;
        line.chsj = c.chsj;
        line.jsxm = c.jsxm;
        line.bz = c.bz;
        line.jsrq = "*";
        line.jssj = "*";
        EXPECT_EQ(dishLineBackground(line), c.background) << c.quantity << " " << c.chsj.value_or("NULL");
        EXPECT_EQ(dishLineForeground(line), c.foreground);
    }
    DishLineMarks served;
    served.zzbz = "1";
    served.quantity = -1;
    EXPECT_EQ(servedStateForeground(served), colour::Red);
    served.zzbz = "0";
    EXPECT_EQ(servedStateForeground(served), colour::White);
}

TEST(PassRules, RoomStateColours)
{
    const std::pair<OptionalText, long> cases[]
        = {{"OC", 255}, {"DO", 65535}, {"BL", 65280}, {"BD", 32768}, {"OD", 255}, {"VC", 16776960}, {"VD", 32896},
            {"OO", 8388608}, {"", 16776960}, {"XX", 16776960}, {kNull, colour::PaleGreen}};
    for (const auto& [state, expected] : cases)
        EXPECT_EQ(roomStateColour(state, colour::PaleGreen), expected) << state.value_or("NULL");
    EXPECT_EQ(roomMapTextColour("OO"), colour::White);
    EXPECT_EQ(roomMapTextColour("OC"), colour::Black);
    EXPECT_EQ(openOrderBackground("叫起", kNull), colour::Yellow);
    EXPECT_EQ(openOrderBackground(kNull, "催菜"), colour::Red);
    EXPECT_EQ(openOrderBackground(kNull, kNull), colour::White);
}

TEST(PassRules, RequestTextAndOrderNumber)
{
    EXPECT_EQ(requestText("*", "*", "*", "*"), "");
    EXPECT_EQ(requestText("催菜", "*", "*", "*"), "催菜 ");
    EXPECT_EQ(requestText("*", "少辣", "*", "叫起"), "少辣 叫起");
    EXPECT_EQ(requestText("", "少辣", "*", "*"), " 少辣 ");
    EXPECT_EQ(requestText(kNull, " 少辣 ", kNull, kNull), "少辣 ");
    EXPECT_EQ(shownOrderNumber("202401150001000123"), "150001000123");
    EXPECT_EQ(shownOrderNumber("A1"), "A1");
    EXPECT_EQ(shownOrderNumber(kNull), "");
}

TEST(PassRules, StatusLineAndServingFilter)
{
    EXPECT_EQ(statusText(5, 23, 10), "总单数:5  总菜品数:23  已出品:10  未出品:13");
    EXPECT_EQ(statusText(0, 0, 0), "总单数:0  总菜品数:0  已出品:0  未出品:0");
    EXPECT_EQ(statusText(-1, 2, 1), "总单数:-1  总菜品数:2  已出品:1  未出品:1");
    EXPECT_EQ(servingFilter("未出品"), "zzbz='0'");
    EXPECT_EQ(servingFilter("已出品"), "zzbz='1'");
    EXPECT_EQ(servingFilter("全部"), "");
    EXPECT_EQ(servingFilter(""), "");
}

TEST(PassRules, CellsPerRowSettingAndAreaItems)
{
    const std::pair<std::optional<wp::Value>, int> settings[] = {{std::nullopt, 8}, {wp::Value(), 8},
        {wp::Value("0"), 8}, {wp::Value("abc"), 8}, {wp::Value("12"), 12}, {wp::Value("-3"), -3}};
    for (const auto& [setting, expected] : settings)
        EXPECT_EQ(cellsPerRow(setting), expected) << (setting ? setting->toText() : "missing");

    EXPECT_EQ(areaItem(" 01", "大厅"), "[01] 大厅");
    EXPECT_EQ(areaItem("02", "包房 "), "[02] 包房 ");
    EXPECT_EQ(areaCode("[A1'] x"), "A1'");
    EXPECT_EQ(areaCode("[01] 大厅"), "01");
    EXPECT_EQ(areaCode(""), std::nullopt);
    EXPECT_EQ(areaCode("no bracket"), std::nullopt);
    EXPECT_EQ(roomStateCode("预定"), "BL");
    EXPECT_EQ(roomStateCode("占用"), "OC");
    EXPECT_EQ(roomStateCode("全部"), std::nullopt);
    EXPECT_EQ(roomStateCode(""), std::nullopt);
}

TEST(PassRules, RoomQueryBindsTheCodesItNames)
{
    struct Case {
        const char* rule;
        std::optional<std::string> area;
        std::optional<std::string> state;
        const char* where;
        std::vector<std::string> bound;
    } cases[] = {
        {"restaurant, area and state", std::string("A1'"), std::string("BL"),
            "WHERE ctbm = ? AND xsbz = ? AND zt00 = ?", {"0'1", "A1'", "BL"}},
        {"the restaurant alone", std::nullopt, std::nullopt, "WHERE ctbm = ? ORDER BY", {"0'1"}},
        {"area alone", std::string("x' OR '1'='1"), std::nullopt, "WHERE ctbm = ? AND xsbz = ? ORDER BY",
            {"0'1", "x' OR '1'='1"}},
        {"state alone", std::nullopt, std::string("VC"), "WHERE ctbm = ? AND zt00 = ? ORDER BY", {"0'1", "VC"}},
    };
    for (const Case& c : cases) {
        const RoomQuery query = roomQuery("0'1", c.area, c.state);
        const auto [sql, values] = wp::bindRetrievalArguments(query.select, kRoomQueryArguments, query.arguments);
        EXPECT_NE(sql.find(c.where), std::string::npos) << c.rule << ": " << sql;
        EXPECT_EQ(sql.find('\''), std::string::npos) << c.rule << ": no literal in the text";
        std::vector<std::string> bound;
        for (const wp::Value& value : values)
            bound.push_back(value.toText());
        EXPECT_EQ(bound, c.bound) << c.rule;
    }
}

TEST(RoomMap, PlacementFillsRowsOfTheCellsPerRow)
{
    const auto rooms = [](int count) {
        std::vector<MapRoom> list;
        for (int i = 1; i <= count; ++i)
            list.push_back({std::to_string(i), "R" + std::to_string(i), {}, {}, {}, "VC"});
        return list;
    };
    struct Case {
        int perRow;
        int rooms;
        std::vector<std::pair<std::string, std::size_t>> rows;
    };
    const Case cases[] = {
        {8, 9, {{"02", 8}, {"03", 1}}},
        {3, 7, {{"02", 3}, {"03", 3}, {"04", 1}}},
        {-3, 4, {{"02", 3}, {"03", 1}}},
        {12, 12, {{"02", 12}}},
        {40, 31, {{"02", 30}, {"03", 1}}},
        {8, 0, {}},
    };
    for (const Case& c : cases) {
        const auto placed = placeRooms(rooms(c.rooms), {}, "01", c.perRow);
        ASSERT_EQ(placed.size(), c.rows.size()) << c.perRow << "/" << c.rooms;
        for (std::size_t r = 0; r < placed.size(); ++r) {
            EXPECT_EQ(placed[r].key, c.rows[r].first);
            EXPECT_EQ(placed[r].cells.size(), c.rows[r].second);
        }
    }
    const auto twelve = placeRooms(rooms(12), {}, "01", 12);
    EXPECT_EQ(twelve[0].cells.at(12).room, "12");
    EXPECT_EQ(mapRowKey(2), "02");
    EXPECT_EQ(mapRowKey(100), "100");
    EXPECT_EQ(mapColumn('m', 11), "m11");
}

TEST(RoomMap, CellTexts)
{
    const std::vector<MapOrder> orders = {{"8", "02", "全单A", "全单B"}, {"8", "01", "x", "y"},
        {"5", "01", "全单急", "详细"}, {"6", "01", "全单急", "全单慢 "}};
    struct Case {
        MapRoom room;
        std::string text;
    };
    const Case cases[] = {
        {{"1", "牡丹厅", "公司", "18:30", "王先生", "BL"}, "牡丹厅\r\n王先生\r\n18:30"},
        {{"1", "牡丹厅", "公司", "", "王先生", "BD"}, "牡丹厅"},
        {{" 3 ", kNull, "公司", kNull, "李", "OC"}, "3\r\n公司\r\n李"},
        {{"5", "A", kNull, kNull, "李", "OC"}, "A\r\n\r\n全单急"},
        {{"6", "A", "U", kNull, "李", "OC"}, "A\r\nU\r\n全单慢"},
        // The order of room 8 in restaurant 02 is not this room's.
        {{"8", "A", "U", kNull, "李", "OC"}, "A\r\nU\r\n李"},
        {{"9", "A", "U", kNull, kNull, kNull}, "A\r\nU\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapCellText(c.room, orders, "01"), c.text) << c.room.th.value_or("");
}
