#pragma once

// The station grid DG_JZ and the terminal grid DG_Dcj of the settings page without
// their widgets: the queries Qry_Jz and Qry_Dcj with their cached changes, the pick
// lists, the rules each edit passes, the rows added and removed from PopupMenu1 and
// the saving of "保存(&B)" through the update statements of the catalogue. The page
// draws the rows and shows the notices. Texts are GBK. Main thread only.

#include "terminal-manager/app/SettingsFieldRules.h"
#include "terminal-manager/settings/SettingsPageRules.h"

#include "terminal-manager/db/Database.h"
#include "terminal-manager/db/Query.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrin {

// The grid PopupMenu1 works on (its tag).
enum class GridTarget { Stations = 1, Terminals = 2 };

// One row as a grid shows it, in the grid's column order (StationColumn,
// TerminalColumn); a null value reads as empty.
using GridValues = std::vector<std::string>;

class SettingsGrids {
public:
    using Categories = std::vector<std::pair<std::string, std::string>>;

    // The form's components the grids work on: the page's connection
    // (MainThreadDB), the two grid queries and their update statements. The form's
    // MainFrmSession closes the connection and the queries on every page change.
    struct Components {
        db::Database& MainThreadDB;
        db::Query& Qry_Jz;
        db::Query& Qry_Dcj;
        const db::UpdateSql& Uqry_Jz;
        const db::UpdateSql& UQry_Dcj;
    };
    // The update statements of a grid from the statement catalogue, as the form
    // sets them at start-up.
    static db::UpdateSql CatalogueUpdates(GridTarget target);

    // `computerName` is the name this computer's stations carry.
    SettingsGrids(Components components, std::string computerName);

    // The page comes into view: both grids read afresh, the station pick list of
    // the terminal grid filled. False when a grid could not be read (it stays empty).
    bool Open();
    // Another page comes into view: the queries and the connection close.
    void Close();

    int rowCount(GridTarget target) const;
    GridValues values(GridTarget target, int row) const;
    bool hasChanges(GridTarget target) const;
    // The numbers of this computer's stations, in the station grid's order.
    const std::vector<std::string>& stationChoices() const { return m_stationChoices; }
    // Number and name of every table category, for the printer dialog.
    Categories TableCategories();

    // An edit of one field, cut to the column's size without splitting a double-byte
    // character; a refused one leaves the field as it was. The notice, when there
    // is one, is the page's to show.
    std::optional<FieldNotice> EditStation(int row, StationColumn column, const std::string& text);
    std::optional<FieldNotice> EditTerminal(int row, TerminalColumn column, const std::string& text);

    struct AppendResult {
        int currentRow = -1; // the row to make current; -1 when nothing happened
        std::optional<FieldNotice> notice;
    };
    // "增加(&A)": to the last row, and a new row after it when that row's first field
    // is not empty or there are no rows; a terminal only when this computer serves a
    // station (asked of the database, Exists无线基站).
    AppendResult AppendGridRow(GridTarget target);
    // "删除(&D)": the row goes (cached).
    void DeleteGridRow(GridTarget target, int row);
    // Leaving a row that was added and never filled cancels it; true when it went.
    bool LeaveRow(GridTarget target, int row);

    // "保存(&B)": the duplicate check, then ApplyGridChanges.
    std::optional<FieldNotice> B1Click(GridTarget target);
    // In one transaction the grid's cached changes through its update statements;
    // for the stations then the removal of every terminal whose station is gone.
    // Committed: the changes count as stored and the terminals are read again (a
    // removed station took its terminals along). Any error: rolled back, "保存失败!",
    // the changes stay cached.
    std::optional<FieldNotice> ApplyGridChanges(GridTarget target);

private:
    bool openStations();
    bool openTerminals();
    void fillStationChoices();
    db::Query& queryOf(GridTarget target);
    const db::Query& queryOf(GridTarget target) const;
    std::string text(GridTarget target, int row, std::size_t column) const;
    void set(GridTarget target, int row, std::size_t column, const std::string& value);
    std::vector<std::string> column(GridTarget target, std::size_t column) const;
    bool untouchedNewRow(GridTarget target, int row) const;

    db::Database& m_db;
    std::string m_computer;
    db::Query& Qry_Jz;
    db::Query& Qry_Dcj;
    const db::UpdateSql& Uqry_Jz;
    const db::UpdateSql& UQry_Dcj;
    std::vector<std::string> m_stationChoices;
};

} // namespace tavrin
