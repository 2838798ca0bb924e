#pragma once

// The rules of the pass screens that are not about widgets: the colours of the lists, the
// request text of a dish line, the order number shown, the status line, the serving
// filter, the cells-per-row setting, the area items and their codes, the room-state
// filter and the room query. A null text contains no word and adds nothing to a text.

#include "window-platform/core/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wp {
class DataStore;
}

namespace quillet {

using OptionalText = std::optional<std::string>;

// Windows colour numbers the rules give.
namespace colour {
constexpr long White = 16777215;
constexpr long Black = 0;
constexpr long Red = 255;
constexpr long Yellow = 65535;
constexpr long Navy = 8388608;
constexpr long PaleGreen = 12639424;
constexpr long WindowText = 33554432;
constexpr long Transparent = 536870912;
} // namespace colour

bool containsWord(const OptionalText& text, std::string_view word);

// Room state colour of the room list and the room map; `nullColour` where the state is null.
long roomStateColour(const OptionalText& state, long nullColour);
// Text colour of a room-map cell: white on "OO", black on any other state, the window
// text colour where the state is null.
long roomMapTextColour(const OptionalText& state);

// The fields of a dish line that its colours read.
struct DishLineMarks {
    std::optional<double> quantity; // xssl
    OptionalText jsxm, jsrq, jssj, chsj, bz;
    OptionalText zzbz;
};
DishLineMarks dishLineMarks(const wp::DataStore& list, long row);
// Background of a dish line: returned dishes navy, "叫起" yellow, "催菜" in chsj red, else white.
long dishLineBackground(const DishLineMarks& line);
// Text colour of the line's cells: white on a returned dish, else black.
long dishLineForeground(const DishLineMarks& line);
// Text colour of the served state: red when served, else as the line's cells.
long servedStateForeground(const DishLineMarks& line);

// Background of an open order of the order list: "叫起" yellow, "催菜" red, else white.
long openOrderBackground(const OptionalText& jsfs, const OptionalText& bz);

// "催菜 少辣 叫起": the trimmed chsj, jsxm, jssj and jsrq, each of the first three followed
// by a blank; a field holding "*", or null, adds nothing.
std::string requestText(
    const OptionalText& chsj, const OptionalText& jsxm, const OptionalText& jssj, const OptionalText& jsrq);
// The last 12 characters of the order number.
std::string shownOrderNumber(const OptionalText& cydh);

// "总单数:5  总菜品数:23  已出品:10  未出品:13".
std::string statusText(long orders, long lines, long served);
// The filter of the dish lines for the text of the serving-state list.
std::string servingFilter(std::string_view choice);

// Cells per row of the room map from the XT_CCSL value: missing, null, no number or 0
// give 8.
int cellsPerRow(const std::optional<wp::Value>& setting);

// "[01] 大厅": the trimmed code in brackets, a blank, the name as it stands.
std::string areaItem(const OptionalText& code, const OptionalText& name);
// The code between "[" and the first "]" of an area item; none for an empty text or one
// without "]".
std::optional<std::string> areaCode(std::string_view item);
// The room state the room-state list chooses; none for "全部" and for nothing chosen.
std::optional<std::string> roomStateCode(std::string_view item);

// The room query of the map: the rooms of the restaurant, narrowed by area and state.
// The codes are bound, never part of the text: the SELECT names them as the retrieval
// arguments kRoomQueryArguments, whose values `arguments` gives in that order.
inline const std::vector<std::string> kRoomQueryArguments = {"as_ctbm", "as_xsbz", "as_zt00"};
struct RoomQuery {
    std::string select;
    std::vector<wp::Value> arguments;
};
RoomQuery roomQuery(
    std::string_view restaurant, const std::optional<std::string>& area, const std::optional<std::string>& state);

// The statements the pass window runs itself.
inline constexpr const char* kCellsPerRowQuery = "SELECT dmz FROM xt_jbcs WHERE dmlb = '系统' AND dmbh = 'XT_CCSL'";
inline constexpr const char* kAreaQuery = "SELECT DISTINCT bm, mc FROM xt_dmb WHERE xm = '区位名称' ORDER BY bm";

} // namespace quillet
