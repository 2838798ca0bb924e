#pragma once

// The room map's placement and cell texts: the rooms of one restaurant fill the grid left
// to right, a number of cells per row, rows top to bottom; a reserved room shows its name,
// contact and arrival, any other room its name, unit and the open order's "全单" remark or
// the contact.

#include "dish-serving/pass/PassRules.h"

#include <map>
#include <string>
#include <vector>

namespace quillet {

// The cells a map row holds.
inline constexpr int kMapCellsPerRowMax = 30;

struct MapRoom {
    OptionalText th, mc, yddw, ddsj, lxr, zt00;
};
struct MapOrder {
    OptionalText th, ctbm, jsfs, bz;
};
struct MapCell {
    std::string room; // fNN: the trimmed room number
    std::string text; // mNN
    OptionalText state; // zNN: the state as read
};
struct MapRow {
    std::string key; // lch
    std::map<int, MapCell> cells; // by cell number 1 to 30
};

// "02" for 2, "10" for 10, "100" for 100.
std::string mapRowKey(long number);
// "m01" ... "m30" and the like.
std::string mapColumn(char letter, int cell);
// The cells per row the placement uses: the setting's absolute value, at most 30, 8 for 0.
int mapCellsPerRow(int setting);

std::string mapCellText(const MapRoom& room, const std::vector<MapOrder>& openOrders, std::string_view restaurant);
std::vector<MapRow> placeRooms(const std::vector<MapRoom>& rooms, const std::vector<MapOrder>& openOrders,
    std::string_view restaurant, int cellsPerRow);

} // namespace quillet
