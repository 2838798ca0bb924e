#pragma once

// The looks of the pass screens' lists: colours of rows and cells from the rules of the
// lists, for the data windows' presenters.

#include "window-platform/gui/DataWindow.h"

namespace quillet {

wp::CellLook presentRoomList(const wp::DataStore& list, long row, const std::string& column);
wp::CellLook presentRoomMap(const wp::DataStore& list, long row, const std::string& column);
wp::CellLook presentOpenDishLines(const wp::DataStore& list, long row, const std::string& column);
wp::CellLook presentOrderLines(const wp::DataStore& list, long row, const std::string& column);
wp::CellLook presentOpenOrders(const wp::DataStore& list, long row, const std::string& column);

} // namespace quillet
