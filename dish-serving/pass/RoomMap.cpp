#include "dish-serving/pass/RoomMap.h"

#include "window-platform/core/TextFunctions.h"

#include <cstdio>
#include <cstdlib>

namespace quillet {

namespace {

std::string trimmed(const OptionalText& text) { return text ? wp::trim(*text) : std::string(); }

} // namespace

std::string mapRowKey(long number)
{
    if (number >= 0 && number < 100) {
        char key[4];
        std::snprintf(key, sizeof key, "%02ld", number);
        return key;
    }
    return std::to_string(number);
}

std::string mapColumn(char letter, int cell) { return std::string(1, letter) + mapRowKey(cell); }

int mapCellsPerRow(int setting)
{
    const int cells = std::abs(setting);
    if (cells == 0)
        return 8;
    return cells > kMapCellsPerRowMax ? kMapCellsPerRowMax : cells;
}

std::string mapCellText(const MapRoom& room, const std::vector<MapOrder>& openOrders, std::string_view restaurant)
{
    const std::string number = trimmed(room.th);
    std::string name = trimmed(room.mc);
    if (name.empty())
        name = number;
    const std::string unit = trimmed(room.yddw);
    const std::string arrival = trimmed(room.ddsj);
    const std::string contact = trimmed(room.lxr);
    if (room.zt00 && (*room.zt00 == "BL" || *room.zt00 == "BD"))
        return arrival.empty() ? name : name + "\r\n" + contact + "\r\n" + arrival;
    // The open order of this room in this restaurant: a room number is only unique within
    // its restaurant.
    std::optional<std::string> remark;
    for (const MapOrder& order : openOrders) {
        if (trimmed(order.th) != number || trimmed(order.ctbm) != restaurant)
            continue;
        if (containsWord(order.jsfs, "全单"))
            remark = wp::trim(*order.jsfs);
        if (containsWord(order.bz, "全单"))
            remark = wp::trim(*order.bz);
        break;
    }
    return name + "\r\n" + unit + "\r\n" + (remark ? *remark : contact);
}

std::vector<MapRow> placeRooms(const std::vector<MapRoom>& rooms, const std::vector<MapOrder>& openOrders,
    std::string_view restaurant, int cellsPerRow)
{
    const int perRow = mapCellsPerRow(cellsPerRow);
    std::vector<MapRow> rows;
    long rowNumber = 1;
    long cell = 0;
    for (const MapRoom& room : rooms) {
        if (cell % perRow == 0) {
            ++rowNumber;
            cell = 0;
        }
        ++cell;
        const std::string key = mapRowKey(rowNumber);
        if (rows.empty() || rows.back().key != key)
            rows.push_back({key, {}});
        rows.back().cells[static_cast<int>(cell)]
            = {trimmed(room.th), mapCellText(room, openOrders, restaurant), room.zt00};
    }
    return rows;
}

} // namespace quillet
