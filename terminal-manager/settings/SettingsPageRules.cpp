#include "terminal-manager/settings/SettingsPageRules.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/app/NumberText.h"

#include <set>

namespace tavrin {
namespace {

FieldNotice notice(std::string_view caption, std::string_view text)
{
    return FieldNotice{platform::text::utf8ToGbk(caption), platform::text::utf8ToGbk(text)};
}

// The value of a number text read as an integer; none for a text with a point
// or one too long to read.
std::optional<long long> integerOf(std::string_view text)
{
    if (!IsNumberText(text))
        return std::nullopt;
    return parseWholeNumber(text);
}

} // namespace

StationNumberCheck CheckStationNumber(std::string_view text, const std::vector<std::string>& numbersOfRows, int row)
{
    std::optional<long long> value = integerOf(text);
    if (!value)
        return {};
    if (*value > kHighestStationNumber)
        return {false, {}, notice("", "编号不能大于8")};
    for (std::size_t i = 0; i < numbersOfRows.size(); ++i) {
        if (static_cast<int>(i) != row && integerOf(numbersOfRows[i]) == value)
            return {false, {}, notice("", "编号不能重复!")};
    }
    return {true, PadNumber(std::to_string(*value), 2), std::nullopt};
}

const std::vector<std::string>& StationPortChoices()
{
    static const std::vector<std::string> choices{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"};
    return choices;
}

std::string PickListValue(const std::string& value, const std::vector<std::string>& choices)
{
    if (choices.empty())
        return value;
    for (const std::string& choice : choices)
        if (platform::text::equalsIgnoringAsciiCase(choice, value))
            return value;
    return choices.front();
}

std::string StoredTerminalNumber(std::string_view text)
{
    if (text.empty() || text.size() >= 3)
        return std::string(text);
    return std::string(3 - text.size(), '0') + std::string(text);
}

std::string StateWhenEmpty(const std::string& state) { return state.empty() ? std::string("1") : state; }

std::optional<FieldNotice> CheckTerminalKeys(
    const std::vector<std::string>& stations, const std::vector<std::string>& terminals)
{
    std::set<std::string> keys;
    for (std::size_t i = 0; i < terminals.size() && i < stations.size(); ++i) {
        if (!keys.insert(PadNumber(stations[i], 2) + PadNumber(terminals[i], 3)).second)
            return notice("提示", "同一基站的点菜机编号不能重复,请检查!");
    }
    return std::nullopt;
}

std::optional<FieldNotice> CheckStationKeys(const std::vector<std::string>& numbers)
{
    std::set<std::string> keys;
    for (const std::string& number : numbers) {
        if (!keys.insert(PadNumber(number, 2)).second)
            return notice("提示", "基站编号不能重复,请检查!");
    }
    return std::nullopt;
}

CheckoutBoxes CheckoutBoxesOf(const TerminalSettings& values)
{
    CheckoutBoxes boxes;
    boxes.bill = values.printBill;
    if (values.performCheckout) {
        boxes.queryBill = false;
        boxes.consumptionListEnabled = false;
        boxes.checkOut = true;
    } else {
        boxes.billEnabled = false;
        boxes.queryBill = true;
        boxes.consumptionList = values.printConsumptionList;
    }
    return boxes;
}

namespace {

CheckoutBoxes withCheckout(CheckoutBoxes boxes)
{
    boxes.checkOut = true;
    boxes.billEnabled = true;
    boxes.consumptionList = false;
    boxes.consumptionListEnabled = false;
    boxes.queryBill = false;
    return boxes;
}

CheckoutBoxes withoutCheckout(CheckoutBoxes boxes)
{
    boxes.queryBill = true;
    boxes.bill = false;
    boxes.checkOut = false;
    boxes.consumptionListEnabled = true;
    boxes.billEnabled = false;
    return boxes;
}

} // namespace

CheckoutBoxes Chk_CheckOutClick(CheckoutBoxes boxes)
{
    return boxes.checkOut ? withCheckout(boxes) : withoutCheckout(boxes);
}

CheckoutBoxes ChK_CXXFZDClick(CheckoutBoxes boxes)
{
    return boxes.queryBill ? withoutCheckout(boxes) : withCheckout(boxes);
}

} // namespace tavrin
