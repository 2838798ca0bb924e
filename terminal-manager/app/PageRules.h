#pragma once

// The rules of the test and download pages that need no window: the port list, the
// rows of the status grids, the ticked terminals, the categories of the ticked boxes
// and the colours of a grid cell. The pages apply them to their widgets on the main
// thread. Texts are GBK.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"

namespace tavrin {

// The port list of a page: every name upper-cased, in table order, leaving out a
// name equal (without regard to case) to the one just before it.
std::vector<std::string> PortChoices(const std::vector<std::string>& portNames);

enum class StatusGrid { Test, Download };

// The row count of a status grid over n terminals: the header rows and one row a
// terminal, at least one data row.
int StatusGridRowCount(StatusGrid grid, int terminals);

// A node of a page's tree: its text (the terminal number) and its tick.
struct TickNode {
    std::string text;
    bool ticked = false;
};

int CountTickedTerminals(const std::vector<TickNode>& nodes);

// The message page's receivers: the texts of the ticked nodes in tree order.
std::vector<std::string> TickedTexts(const std::vector<TickNode>& nodes);

// The message page's tree over terminal numbers: each number once, ascending,
// written with three digits. A text that is no terminal number is left out.
std::vector<std::string> MessageTreeNumbers(const std::vector<std::string>& terminalNumbers);
// The same over the terminals of every port of the table.
std::vector<std::string> AllTerminalNumbers(const TerminalTable& table);

// The ticked terminals' numbers in tree order; throws ConversionError for a text
// that is not a number.
TIntArr CollectTickedTerminals(const std::vector<TickNode>& nodes);

// The twelve category flags of the ticked boxes' tags: tag - 500, and for 505 and
// 507 the next entry too (the set menus and the recommended dishes come with their
// contents). Tags of 500 and below are no category box.
std::vector<bool> CategoriesOfTags(const std::vector<int>& tickedTags);

struct CellColour {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const CellColour&) const = default;
};
inline constexpr CellColour kDroppedOutColour{0xFF, 0x00, 0x00};
inline constexpr CellColour kEvenBandColour{0xFC, 0xED, 0xE2};
inline constexpr CellColour kOddBandColour{0xF4, 0xFD, 0xE8};
inline constexpr CellColour kFixedRowColour{0xB6, 0xD1, 0xFE};
inline constexpr CellColour kPlainCellColour{0xFC, 0xFD, 0xF9};

// What the download grid's state cell needs to know about its row.
struct DownloadRowState {
    bool downloadRunning = false;
    std::optional<int> terminal; // column 0 read as a number
    TIntArr ticked;
    std::vector<bool> good;
};

// The colour of a cell: red for the state cell of a terminal that dropped out of a
// running download, bands from row 2 on, the grid's own colours above.
CellColour GridCellColour(StatusGrid grid, int row, int column, const DownloadRowState& state);

} // namespace tavrin
