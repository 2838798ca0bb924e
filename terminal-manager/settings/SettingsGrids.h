#pragma once

// The station grid DG_JZ and the terminal grid DG_Dcj of the settings page without
// their widgets: the rows with their cached changes, the pick lists, the rules each
// edit passes, the rows added and removed from PopupMenu1 and the saving of
// "保存(&B)". The page draws the rows and shows the notices. Texts are GBK.
// Main thread only.

#include "CachedRows.h"
#include "SettingsFieldRules.h"
#include "SettingsPageRules.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrin {

class SettingsGridStore;

// The grid PopupMenu1 works on (its tag).
enum class GridTarget { Stations = 1, Terminals = 2 };

class SettingsGrids {
public:
    SettingsGrids(SettingsGridStore& store, std::string computerName);

    // The page comes into view: both grids read afresh, the station pick list of
    // the terminal grid filled. False when a grid could not be read (it stays empty).
    bool Open();
    // Another page comes into view: the connection closes and the grids empty.
    void Close();

    const CachedRows& stations() const { return m_stations; }
    const CachedRows& terminals() const { return m_terminals; }
    const CachedRows& rows(GridTarget target) const;
    // The numbers of this computer's stations, in the station grid's order.
    const std::vector<std::string>& stationChoices() const { return m_stationChoices; }
    const std::string& computerName() const { return m_computer; }

    // An edit of one field, cut to the column's size without splitting a double-byte
    // character; a refused one leaves the field as it was. The notice,
    // when there is one, is the page's to show.
    std::optional<FieldNotice> EditStation(int row, StationColumn column, const std::string& text);
    std::optional<FieldNotice> EditTerminal(int row, TerminalColumn column, const std::string& text);

    struct AppendResult {
        int currentRow = -1; // the row to make current; -1 when nothing happened
        std::optional<FieldNotice> notice;
    };
    // "增加(&A)": to the last row, and a new row after it when that row's first field
    // is not empty or there are no rows; a terminal only when this computer serves a
    // station.
    AppendResult AppendGridRow(GridTarget target);
    // "删除(&D)": the row goes (cached).
    void DeleteGridRow(GridTarget target, int row);
    // Leaving a row that was added and never filled cancels it; true when it went.
    bool LeaveRow(GridTarget target, int row);

    // "保存(&B)": the duplicate check, then the changes stored in one transaction
    // ("保存失败!" and nothing marked stored when that fails). Saving the stations
    // reads the terminals again, since a removed station takes its terminals along.
    std::optional<FieldNotice> B1Click(GridTarget target);

private:
    std::optional<FieldNotice> ApplyGridChanges(GridTarget target);
    bool openTerminals();
    void fillStationChoices();
    CachedRows& rowsOf(GridTarget target);

    SettingsGridStore& m_store;
    std::string m_computer;
    CachedRows m_stations{kStationColumns};
    CachedRows m_terminals{kTerminalColumns};
    std::vector<std::string> m_stationChoices;
};

} // namespace tavrin
