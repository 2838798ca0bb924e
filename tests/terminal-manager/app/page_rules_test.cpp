// The page rules that need no window: the colour of a status-grid cell, the port
// list, the grid rows and the ticked terminals.

#include <gtest/gtest.h>

#include "terminal-manager/app/PageRules.h"
#include "terminal-manager/link/ConversionError.h"

using namespace tavrin;

TEST(GridCellColour, RedOnlyForTheStateOfATerminalThatDroppedOutOfARunningDownload)
{
    DownloadRowState dropped{true, 5, {3, 5}, {true, false}};
    struct Case {
        const char* rule;
        StatusGrid grid;
        int row;
        int column;
        DownloadRowState state;
        CellColour colour;
    } cases[] = {
        {"dropped out, state column", StatusGrid::Download, 2, 1, dropped, kDroppedOutColour},
        {"its number column keeps the band", StatusGrid::Download, 2, 0, dropped, kEvenBandColour},
        {"first data row too", StatusGrid::Download, 1, 1, dropped, kDroppedOutColour},
        {"stopped download", StatusGrid::Download, 2, 1, {false, 5, {3, 5}, {true, false}}, kEvenBandColour},
        {"still in", StatusGrid::Download, 3, 1, {true, 3, {3, 5}, {true, false}}, kOddBandColour},
        {"not ticked", StatusGrid::Download, 2, 1, {true, 9, {3, 5}, {true, false}}, kEvenBandColour},
        {"flags not sized yet", StatusGrid::Download, 2, 1, {true, 5, {3, 5}, {false}}, kEvenBandColour},
        {"no number", StatusGrid::Download, 2, 1, {true, std::nullopt, {3, 5}, {false, false}}, kEvenBandColour},
        {"download header", StatusGrid::Download, 0, 1, {}, kFixedRowColour},
        {"download's first data row plain", StatusGrid::Download, 1, 1, {}, kPlainCellColour},
        {"test headers", StatusGrid::Test, 1, 3, {}, kFixedRowColour},
        {"test never red", StatusGrid::Test, 2, 1, dropped, kEvenBandColour},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridCellColour(c.grid, c.row, c.column, c.state), c.colour) << c.rule;
}

TEST(PageRules, PortListRowsAndTicks)
{
    EXPECT_EQ(PortChoices({"Com1", "COM1", "Com2", "Com1"}), (std::vector<std::string>{"COM1", "COM2", "COM1"}));
    EXPECT_EQ(StatusGridRowCount(StatusGrid::Test, 0), 3);
    EXPECT_EQ(StatusGridRowCount(StatusGrid::Test, 4), 6);
    EXPECT_EQ(StatusGridRowCount(StatusGrid::Download, 0), 2);
    EXPECT_EQ(StatusGridRowCount(StatusGrid::Download, 4), 5);
    EXPECT_EQ(CollectTickedTerminals({{"001", true}, {"002", false}, {" 12", true}}), (TIntArr{1, 12}));
    EXPECT_THROW(CollectTickedTerminals({{"0x1", true}}), ConversionError);
    std::vector<bool> sets = CategoriesOfTags({505, 507, 500, 499});
    EXPECT_EQ(
        sets, (std::vector<bool>{false, false, false, false, false, true, true, true, true, false, false, false}));
}

TEST(PageRules, MessageTreeHoldsEveryNumberOnceAscendingInThreeDigits)
{
    struct Case {
        const char* rule;
        std::vector<std::string> numbers;
        std::vector<std::string> tree;
    } cases[] = {
        {"sorted, three digits", {"17", "003", "5"}, {"003", "005", "017"}},
        {"the same number on two ports once", {"005", "5", "05", "001"}, {"001", "005"}},
        {"past 99 and past 9 sort as numbers", {"120", "9", "10"}, {"009", "010", "120"}},
        {"no terminal number: left out", {"abc", "", "0", "255", "004"}, {"004"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageTreeNumbers(c.numbers), c.tree) << c.rule;

    std::vector<TickNode> nodes = {{"001", true}, {"003", false}, {"017", true}};
    EXPECT_EQ(TickedTexts(nodes), (std::vector<std::string>{"001", "017"}));
}
