#pragma once

// What the settings page's grids need of tavrin's database: the stations and this
// computer's terminals as the grids show them, whether this computer serves a
// station, and the storing of the grids' cached changes, each save in one
// transaction. Rows are in the grids' column order (StationColumn, TerminalColumn),
// texts GBK. Main thread only.

#include "CachedRows.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrin {

class SettingsGridStore {
public:
    virtual ~SettingsGridStore() = default;

    // Every station, by its number read as a number; none when the query failed.
    virtual std::optional<std::vector<GridValues>> Stations() = 0;
    // The terminals of the stations `computer` serves, by station and terminal number.
    virtual std::optional<std::vector<GridValues>> Terminals(const std::string& computer) = 0;
    // Some station has `computer` as its computer.
    virtual bool ComputerHasStation(const std::string& computer) = 0;
    // Number and name of every table category, for the printer dialog.
    virtual std::vector<std::pair<std::string, std::string>> TableCategories() = 0;

    // In one transaction: the terminal changes; false (rolled back) on any error.
    virtual bool SaveTerminals(const std::vector<RowChange>& changes) = 0;
    // In one transaction: the station changes, then the removal of every terminal
    // whose station no longer exists; false (rolled back) on any error.
    virtual bool SaveStations(const std::vector<RowChange>& changes) = 0;
    // The connection closes (the page is left); the next use connects afresh.
    virtual void Close() = 0;
};

} // namespace tavrin
