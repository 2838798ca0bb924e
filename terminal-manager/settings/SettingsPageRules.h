#pragma once

// The rules of the settings page that need no window and no database: the station
// and terminal numbers as the grids store them, the pick lists' replacements, the
// duplicate checks before saving, and the two checkout boxes that are kept opposite.
// Texts are GBK; the notices are the ones the page shows.

#include "terminal-manager/app/SettingsFieldRules.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// Columns of the station grid over 无线基站, in the grid's order.
enum class StationColumn : std::size_t { Number, Name, Computer, Port, State }; // 编号 名称 计算机 串口 状态
inline constexpr std::size_t kStationColumns = 5;
// Columns of the terminal grid over 无线终端, in the grid's order.
enum class TerminalColumn : std::size_t { Number, FactoryNumber, Station, Usable }; // 编号 出厂号 基站编号 可用状态
inline constexpr std::size_t kTerminalColumns = 4;
// The field sizes of the columns, in GBK bytes.
inline constexpr std::size_t kStationFieldSizes[kStationColumns] = {2, 16, 15, 4, 1};
inline constexpr std::size_t kTerminalFieldSizes[kTerminalColumns] = {3, 12, 2, 1};

inline constexpr long long kHighestStationNumber = 8;

struct StationNumberCheck {
    bool accepted = false;
    std::string stored; // the number as the grid keeps it, when accepted
    std::optional<FieldNotice> notice;
};

// A station number typed into row `row`: a whole number (IsNumberText, read as an
// integer) of at most 8 that no other row holds, stored with two digits. A text that
// is no number is refused without a notice. Other rows are compared by their value,
// so "5" and "05" are one number.
StationNumberCheck CheckStationNumber(std::string_view text, const std::vector<std::string>& numbersOfRows, int row);

// "COM1" to "COM8", the port column's pick list.
const std::vector<std::string>& StationPortChoices();

// A value not in `choices` (compared without regard to case) becomes the first
// choice; one in it stays as typed. Without choices the value stays.
std::string PickListValue(const std::string& value, const std::vector<std::string>& choices);

// A terminal number of fewer than three characters with leading zeros up to three;
// an empty one stays empty.
std::string StoredTerminalNumber(std::string_view text);

// The state columns: "1" when empty, else as they are.
std::string StateWhenEmpty(const std::string& state);

// Before saving the terminal grid: two rows with one key (station in two digits,
// terminal in three) refuse the save.
std::optional<FieldNotice> CheckTerminalKeys(
    const std::vector<std::string>& stations, const std::vector<std::string>& terminals);
// Before saving the station grid: two rows with one number in two digits refuse it.
std::optional<FieldNotice> CheckStationKeys(const std::vector<std::string>& numbers);

// The checkout boxes: "实际执行结帐操作" (Chk_CheckOut) and "查询消费帐单"
// (ChK_CXXFZD) opposite, the bill (Chk_JZD) enabled only with a checkout and the
// consumption list (ChK_XFQD) only without one.
struct CheckoutBoxes {
    bool checkOut = false;
    bool queryBill = false; // ChK_CXXFZD
    bool bill = false; // Chk_JZD
    bool billEnabled = true;
    bool consumptionList = false; // ChK_XFQD
    bool consumptionListEnabled = true;

    bool operator==(const CheckoutBoxes&) const = default;
};

// The boxes as the page shows the flags when it comes into view.
CheckoutBoxes CheckoutBoxesOf(const TerminalSettings& values);
// Chk_CheckOut clicked, `boxes.checkOut` already holding its new tick.
CheckoutBoxes Chk_CheckOutClick(CheckoutBoxes boxes);
// ChK_CXXFZD clicked, `boxes.queryBill` already holding its new tick.
CheckoutBoxes ChK_CXXFZDClick(CheckoutBoxes boxes);

} // namespace tavrin
