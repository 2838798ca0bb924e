#include "dish-serving/pass/PassPresenters.h"

#include "dish-serving/pass/PassRules.h"

#include <algorithm>
#include <array>

namespace quillet {

namespace {

constexpr long kBlue = 16711680;

OptionalText textAt(const wp::DataStore& list, long row, std::string_view column)
{
    const auto value = list.getItem(row, column);
    if (!value || value->isNull())
        return std::nullopt;
    return value->toText();
}

template <std::size_t N> bool among(const std::string& column, const std::array<const char*, N>& names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return column == name; });
}

} // namespace

wp::CellLook presentRoomList(const wp::DataStore& list, long row, const std::string& column)
{
    wp::CellLook look;
    if (column == "zt00")
        look.background = roomStateColour(textAt(list, row, "zt00"), colour::White);
    else
        look.background = colour::White;
    return look;
}

wp::CellLook presentRoomMap(const wp::DataStore& list, long row, const std::string& column)
{
    wp::CellLook look;
    if (column.size() == 3 && column[0] == 'm') {
        const OptionalText state = textAt(list, row, "z" + column.substr(1));
        look.background = roomStateColour(state, colour::PaleGreen);
        look.foreground = roomMapTextColour(state);
    }
    return look;
}

wp::CellLook presentOpenDishLines(const wp::DataStore& list, long row, const std::string& column)
{
    wp::CellLook look;
    const DishLineMarks marks = dishLineMarks(list, row);
    if (among(column, std::array{"zzbz", "sj", "th", "hsmc", "zwmc", "xssl"}))
        look.background = dishLineBackground(marks);
    if (among(column, std::array{"sj", "th", "hsmc", "zwmc", "xssl"}))
        look.foreground = dishLineForeground(marks);
    else if (column == "zzbz")
        look.foreground = servedStateForeground(marks);
    else if (column == "c_yq")
        look.foreground = kBlue;
    return look;
}

wp::CellLook presentOrderLines(const wp::DataStore& list, long row, const std::string& column)
{
    wp::CellLook look;
    if (among(column, std::array{"xh", "cpbm", "zwmc", "xssl", "c_yq"}))
        look.background = dishLineBackground(dishLineMarks(list, row));
    if (column == "xssl")
        look.foreground = colour::Navy;
    else if (column == "c_yq")
        look.foreground = kBlue;
    else if (column == "zzbz" || column == "dybz")
        look.foreground = colour::Red;
    return look;
}

wp::CellLook presentOpenOrders(const wp::DataStore& list, long row, const std::string& column)
{
    wp::CellLook look;
    look.background = openOrderBackground(textAt(list, row, "jsfs"), textAt(list, row, "bz"));
    if (column == "th")
        look.foreground = colour::Navy;
    return look;
}

} // namespace quillet
