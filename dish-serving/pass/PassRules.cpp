#include "dish-serving/pass/PassRules.h"

#include "window-platform/core/TextFunctions.h"
#include "window-platform/data/DataStore.h"

#include <cstdlib>

namespace quillet {

namespace {

OptionalText textAt(const wp::DataStore& list, long row, std::string_view column)
{
    const auto value = list.getItem(row, column);
    if (!value || value->isNull())
        return std::nullopt;
    return value->toText();
}

// A field of the request text: nothing for null or "*", else the trimmed text.
std::optional<std::string> requestPart(const OptionalText& field)
{
    if (!field)
        return std::nullopt;
    std::string part = wp::trim(*field);
    if (part == "*")
        return std::nullopt;
    return part;
}

} // namespace

bool containsWord(const OptionalText& text, std::string_view word)
{
    return text && text->find(word) != std::string::npos;
}

long roomStateColour(const OptionalText& state, long nullColour)
{
    if (!state)
        return nullColour;
    const std::string& s = *state;
    if (s == "BL")
        return 65280;
    if (s == "BD")
        return 32768;
    if (s == "DO")
        return 65535;
    if (s == "VC")
        return 16776960;
    if (s == "OC" || s == "OD")
        return 255;
    if (s == "VD")
        return 32896;
    if (s == "OO")
        return 8388608;
    return 16776960;
}

long roomMapTextColour(const OptionalText& state)
{
    if (!state)
        return colour::WindowText;
    return *state == "OO" ? colour::White : colour::Black;
}

DishLineMarks dishLineMarks(const wp::DataStore& list, long row)
{
    DishLineMarks marks;
    if (const auto quantity = list.getItem(row, "xssl"); quantity && !quantity->isNull())
        marks.quantity = quantity->toReal();
    marks.jsxm = textAt(list, row, "jsxm");
    marks.jsrq = textAt(list, row, "jsrq");
    marks.jssj = textAt(list, row, "jssj");
    marks.chsj = textAt(list, row, "chsj");
    marks.bz = textAt(list, row, "bz");
    marks.zzbz = textAt(list, row, "zzbz");
    return marks;
}

long dishLineBackground(const DishLineMarks& line)
{
    if (line.quantity && *line.quantity < 0)
        return colour::Navy;
    for (const OptionalText* field : {&line.jsxm, &line.jsrq, &line.jssj, &line.chsj, &line.bz}) {
        if (containsWord(*field, "叫起"))
            return colour::Yellow;
    }
    if (containsWord(line.chsj, "催菜"))
        return colour::Red;
    return colour::White;
}

long dishLineForeground(const DishLineMarks& line)
{
    return line.quantity && *line.quantity < 0 ? colour::White : colour::Black;
}

long servedStateForeground(const DishLineMarks& line)
{
    if (line.zzbz && *line.zzbz == "1")
        return colour::Red;
    return dishLineForeground(line);
}

long openOrderBackground(const OptionalText& jsfs, const OptionalText& bz)
{
    if (containsWord(jsfs, "叫起") || containsWord(bz, "叫起"))
        return colour::Yellow;
    if (containsWord(jsfs, "催菜") || containsWord(bz, "催菜"))
        return colour::Red;
    return colour::White;
}

std::string requestText(
    const OptionalText& chsj, const OptionalText& jsxm, const OptionalText& jssj, const OptionalText& jsrq)
{
    std::string text;
    for (const OptionalText* field : {&chsj, &jsxm, &jssj}) {
        if (const auto part = requestPart(*field))
            text += *part + " ";
    }
    if (const auto part = requestPart(jsrq))
        text += *part;
    return text;
}

std::string shownOrderNumber(const OptionalText& cydh)
{
    if (!cydh)
        return {};
    const std::string number = wp::rightTrim(*cydh);
    return number.size() > 12 ? number.substr(number.size() - 12) : number;
}

std::string statusText(long orders, long lines, long served)
{
    return "总单数:" + std::to_string(orders) + "  总菜品数:" + std::to_string(lines)
        + "  已出品:" + std::to_string(served) + "  未出品:" + std::to_string(lines - served);
}

std::string servingFilter(std::string_view choice)
{
    if (choice == "未出品")
        return "zzbz='0'";
    if (choice == "已出品")
        return "zzbz='1'";
    return {};
}

int cellsPerRow(const std::optional<wp::Value>& setting)
{
    if (!setting || setting->isNull())
        return 8;
    const int cells = setting->isText() ? wp::integerOf(setting->toText()) : static_cast<int>(setting->toInteger());
    return cells == 0 ? 8 : cells;
}

std::string areaItem(const OptionalText& code, const OptionalText& name)
{
    return "[" + wp::trim(code.value_or("")) + "] " + name.value_or("");
}

std::optional<std::string> areaCode(std::string_view item)
{
    const long close = wp::pos(item, "]");
    if (item.empty() || close == 0)
        return std::nullopt;
    return wp::mid(item, 2, close - 2);
}

std::optional<std::string> roomStateCode(std::string_view item)
{
    static const std::pair<std::string_view, std::string_view> states[]
        = {{"占用", "OC"}, {"打单", "DO"}, {"预定", "BL"}, {"维修", "OO"}, {"可用", "VC"}, {"清洁", "VD"}};
    for (const auto& [name, code] : states) {
        if (item == name)
            return std::string(code);
    }
    return std::nullopt;
}

RoomQuery roomQuery(
    std::string_view restaurant, const std::optional<std::string>& area, const std::optional<std::string>& state)
{
    std::string sql = "SELECT ctbm, th, fh, mc, lb, bfbm, xsbz, zt00, zdxf, dqxf, ysje, ydrq, ydsj, ddrq, ddsj, ddbz, "
                      "yddw, lxdh, lxr, fwy, cpfs, psfs, czrq, czsj, czy, bz FROM cy_bfmc WHERE ctbm = :as_ctbm";
    if (area)
        sql += " AND xsbz = :as_xsbz";
    if (state)
        sql += " AND zt00 = :as_zt00";
    return {sql + " ORDER BY ctbm, th",
        {wp::Value(std::string(restaurant)), wp::Value(area.value_or("")), wp::Value(state.value_or(""))}};
}

} // namespace quillet
