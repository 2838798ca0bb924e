#include "terminal-manager/app/PageRules.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/Gbk.h"
#include "terminal-manager/app/NumberText.h"
#include "terminal-manager/link/ConversionError.h"

namespace tavrin {

using platform::text::asciiUpper;
using platform::text::equalsIgnoringAsciiCase;

std::vector<std::string> PortChoices(const std::vector<std::string>& portNames)
{
    std::vector<std::string> choices;
    const std::string* previous = nullptr;
    for (const std::string& name : portNames) {
        if (!previous || !equalsIgnoringAsciiCase(*previous, name))
            choices.push_back(asciiUpper(name));
        previous = &name;
    }
    return choices;
}

int StatusGridRowCount(StatusGrid grid, int terminals)
{
    const int headerRows = grid == StatusGrid::Test ? 2 : 1;
    return headerRows + std::max(terminals, 1);
}

int CountTickedTerminals(const std::vector<TickNode>& nodes)
{
    return static_cast<int>(std::count_if(nodes.begin(), nodes.end(), [](const TickNode& n) { return n.ticked; }));
}

std::vector<std::string> TickedTexts(const std::vector<TickNode>& nodes)
{
    std::vector<std::string> texts;
    for (const TickNode& node : nodes)
        if (node.ticked)
            texts.push_back(node.text);
    return texts;
}

std::vector<std::string> MessageTreeNumbers(const std::vector<std::string>& terminalNumbers)
{
    TIntArr numbers;
    for (const std::string& text : terminalNumbers)
        if (std::optional<std::uint8_t> number = TryTerminalNumber(text))
            numbers.push_back(*number);
    QuickSortInts(numbers, 0, static_cast<int>(numbers.size()) - 1);
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<std::string> texts;
    for (std::int32_t number : numbers) {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", static_cast<int>(number));
        texts.emplace_back(text);
    }
    return texts;
}

std::vector<std::string> AllTerminalNumbers(const TerminalTable& table)
{
    return MessageTreeNumbers(table.TerminalNumbers());
}

TIntArr CollectTickedTerminals(const std::vector<TickNode>& nodes)
{
    TIntArr numbers;
    for (const TickNode& node : nodes) {
        if (!node.ticked)
            continue;
        std::string_view digits = platform::text::trimBlanks(node.text);
        int value = 0;
        if (digits.empty() || digits.size() > 9
            || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            throw ConversionError("'" + node.text + "' is not a valid integer value");
        for (char c : digits)
            value = value * 10 + (c - '0');
        numbers.push_back(value);
    }
    return numbers;
}

std::vector<bool> CategoriesOfTags(const std::vector<int>& tickedTags)
{
    std::vector<bool> categories(12, false);
    for (int tag : tickedTags) {
        if (tag <= 500 || tag - 500 >= 12)
            continue;
        categories[static_cast<std::size_t>(tag - 500)] = true;
        if (tag == 505 || tag == 507)
            categories[static_cast<std::size_t>(tag - 499)] = true;
    }
    return categories;
}

CellColour GridCellColour(StatusGrid grid, int row, int column, const DownloadRowState& state)
{
    if (grid == StatusGrid::Download && state.downloadRunning && column == 1 && row >= 1 && state.terminal) {
        auto found = std::find(state.ticked.begin(), state.ticked.end(), *state.terminal);
        if (found != state.ticked.end() && state.good.size() >= state.ticked.size()
            && !state.good[static_cast<std::size_t>(found - state.ticked.begin())])
            return kDroppedOutColour;
    }
    if (row >= 2)
        return row % 2 == 0 ? kEvenBandColour : kOddBandColour;
    const int fixedRows = grid == StatusGrid::Test ? 2 : 1;
    return row < fixedRows ? kFixedRowColour : kPlainCellColour;
}

} // namespace tavrin
