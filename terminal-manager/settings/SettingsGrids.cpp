#include "terminal-manager/settings/SettingsGrids.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/db/QueryFunctions.h"
#include "terminal-manager/db/SqlByName.h"

#include <utility>

namespace tavrin {
namespace {

using platform::text::utf8ToGbk;

std::size_t at(StationColumn column) { return static_cast<std::size_t>(column); }
std::size_t at(TerminalColumn column) { return static_cast<std::size_t>(column); }

// The fields behind the grids' columns, in the grids' order.
const std::vector<std::string>& fieldsOf(GridTarget target)
{
    static const std::vector<std::string> stations{
        utf8ToGbk("编号"), utf8ToGbk("名称"), utf8ToGbk("计算机"), utf8ToGbk("串口"), utf8ToGbk("状态")};
    static const std::vector<std::string> terminals{
        utf8ToGbk("编号"), utf8ToGbk("出厂号"), utf8ToGbk("基站编号"), utf8ToGbk("可用状态")};
    return target == GridTarget::Stations ? stations : terminals;
}

FieldNotice notice(const char* caption, const char* text) { return FieldNotice{utf8ToGbk(caption), utf8ToGbk(text)}; }

} // namespace

db::UpdateSql SettingsGrids::CatalogueUpdates(GridTarget target)
{
    std::string key = target == GridTarget::Stations ? "UQry_JZ" : "UQry_Dcj";
    return {db::SqlByName(key + "_Delete"), db::SqlByName(key + "_Insert"), db::SqlByName(key + "_Modify")};
}

SettingsGrids::SettingsGrids(Components components, std::string computerName)
    : m_db(components.MainThreadDB)
    , m_computer(std::move(computerName))
    , Qry_Jz(components.Qry_Jz)
    , Qry_Dcj(components.Qry_Dcj)
    , Uqry_Jz(components.Uqry_Jz)
    , UQry_Dcj(components.UQry_Dcj)
{
}

bool SettingsGrids::Open()
{
    bool stations = openStations();
    bool terminals = openTerminals();
    fillStationChoices();
    return stations && terminals;
}

bool SettingsGrids::openStations() { return db::OpenQuery(Qry_Jz, m_db, db::SqlByName(utf8ToGbk("CX无线基站"))); }

bool SettingsGrids::openTerminals()
{
    return db::OpenQuery(Qry_Dcj, m_db, db::SqlByName(utf8ToGbk("CX无线终端")), {{utf8ToGbk("计算机"), m_computer}});
}

void SettingsGrids::fillStationChoices()
{
    // Computer names compare as the database compares them: without regard to case
    // and trailing blanks.
    m_stationChoices.clear();
    std::string_view computer = platform::text::trimRightBlanks(m_computer);
    for (int row = 0; row < rowCount(GridTarget::Stations); ++row) {
        std::string served = text(GridTarget::Stations, row, at(StationColumn::Computer));
        if (platform::text::equalsIgnoringAsciiCase(platform::text::trimRightBlanks(served), computer))
            m_stationChoices.push_back(text(GridTarget::Stations, row, at(StationColumn::Number)));
    }
}

void SettingsGrids::Close()
{
    Qry_Jz.close();
    Qry_Dcj.close();
    m_db.close();
}

db::Query& SettingsGrids::queryOf(GridTarget target) { return target == GridTarget::Stations ? Qry_Jz : Qry_Dcj; }

const db::Query& SettingsGrids::queryOf(GridTarget target) const
{
    return target == GridTarget::Stations ? Qry_Jz : Qry_Dcj;
}

int SettingsGrids::rowCount(GridTarget target) const { return static_cast<int>(queryOf(target).rowCount()); }

std::string SettingsGrids::text(GridTarget target, int row, std::size_t column) const
{
    return queryOf(target).text(static_cast<std::size_t>(row), fieldsOf(target)[column]);
}

void SettingsGrids::set(GridTarget target, int row, std::size_t column, const std::string& value)
{
    queryOf(target).setValue(static_cast<std::size_t>(row), fieldsOf(target)[column], value);
}

GridValues SettingsGrids::values(GridTarget target, int row) const
{
    GridValues values;
    for (std::size_t column = 0; column < fieldsOf(target).size(); ++column)
        values.push_back(text(target, row, column));
    return values;
}

std::vector<std::string> SettingsGrids::column(GridTarget target, std::size_t column) const
{
    std::vector<std::string> values;
    for (int row = 0; row < rowCount(target); ++row)
        values.push_back(text(target, row, column));
    return values;
}

bool SettingsGrids::hasChanges(GridTarget target) const { return queryOf(target).updatesPending(); }

SettingsGrids::Categories SettingsGrids::TableCategories()
{
    db::Query Tmpqry;
    Categories categories;
    if (!db::OpenQuery(Tmpqry, m_db, db::SqlByName(utf8ToGbk("All台类别"))))
        return categories;
    for (std::size_t row = 0; row < Tmpqry.rowCount(); ++row)
        categories.emplace_back(Tmpqry.text(row, utf8ToGbk("编号")), Tmpqry.text(row, utf8ToGbk("名称")));
    return categories;
}

std::optional<FieldNotice> SettingsGrids::EditStation(int row, StationColumn column, const std::string& typed)
{
    const GridTarget stations = GridTarget::Stations;
    if (row < 0 || row >= rowCount(stations))
        return std::nullopt;
    const std::string value = platform::text::cutAtCharacter(typed, kStationFieldSizes[at(column)]);
    switch (column) {
    case StationColumn::Number: {
        set(stations, row, at(StationColumn::State), StateWhenEmpty(text(stations, row, at(StationColumn::State))));
        StationNumberCheck check = CheckStationNumber(value, this->column(stations, at(StationColumn::Number)), row);
        if (check.accepted)
            set(stations, row, at(column), check.stored);
        return check.notice;
    }
    case StationColumn::Port:
        set(stations, row, at(column), PickListValue(value, StationPortChoices()));
        return std::nullopt;
    default:
        set(stations, row, at(column), value);
        return std::nullopt;
    }
}

std::optional<FieldNotice> SettingsGrids::EditTerminal(int row, TerminalColumn column, const std::string& typed)
{
    const GridTarget terminals = GridTarget::Terminals;
    if (row < 0 || row >= rowCount(terminals))
        return std::nullopt;
    const std::string value = platform::text::cutAtCharacter(typed, kTerminalFieldSizes[at(column)]);
    if (column != TerminalColumn::Number && column != TerminalColumn::Station) {
        set(terminals, row, at(column), value);
        return std::nullopt;
    }
    set(terminals, row, at(column), column == TerminalColumn::Number ? StoredTerminalNumber(value) : value);
    set(terminals, row, at(TerminalColumn::Usable), StateWhenEmpty(text(terminals, row, at(TerminalColumn::Usable))));
    set(terminals, row, at(TerminalColumn::Station),
        PickListValue(text(terminals, row, at(TerminalColumn::Station)), m_stationChoices));
    return std::nullopt;
}

SettingsGrids::AppendResult SettingsGrids::AppendGridRow(GridTarget target)
{
    int last = rowCount(target) - 1;
    if (last >= 0 && text(target, last, 0).empty())
        return {last, std::nullopt};
    if (target == GridTarget::Terminals) {
        db::Query Tmpqry;
        bool served = db::OpenQuery(
                          Tmpqry, m_db, db::SqlByName(utf8ToGbk("Exists无线基站")), {{utf8ToGbk("计算机"), m_computer}})
            && Tmpqry.rowCount() > 0;
        if (!served)
            return {last, notice("提示", "请在左边添加本机的无线基站后再加点菜机!")};
    }
    return {static_cast<int>(queryOf(target).appendRow()), std::nullopt};
}

void SettingsGrids::DeleteGridRow(GridTarget target, int row)
{
    if (row >= 0 && row < rowCount(target))
        queryOf(target).deleteRow(static_cast<std::size_t>(row));
}

bool SettingsGrids::untouchedNewRow(GridTarget target, int row) const
{
    if (row < 0 || row >= rowCount(target)
        || queryOf(target).rowState(static_cast<std::size_t>(row)) != db::Query::RowState::Inserted)
        return false;
    for (const db::Value& value : queryOf(target).row(static_cast<std::size_t>(row)))
        if (!db::valueText(value).empty())
            return false;
    return true;
}

bool SettingsGrids::LeaveRow(GridTarget target, int row)
{
    if (!untouchedNewRow(target, row))
        return false;
    queryOf(target).deleteRow(static_cast<std::size_t>(row));
    return true;
}

std::optional<FieldNotice> SettingsGrids::B1Click(GridTarget target)
{
    for (int row = rowCount(target) - 1; row >= 0; --row)
        LeaveRow(target, row);
    std::optional<FieldNotice> refused = target == GridTarget::Terminals
        ? CheckTerminalKeys(column(target, at(TerminalColumn::Station)), column(target, at(TerminalColumn::Number)))
        : CheckStationKeys(column(target, at(StationColumn::Number)));
    if (refused)
        return refused;
    return ApplyGridChanges(target);
}

std::optional<FieldNotice> SettingsGrids::ApplyGridChanges(GridTarget target)
{
    bool stations = target == GridTarget::Stations;
    db::Status status = m_db.startTransaction();
    if (status.ok())
        status = stations ? Qry_Jz.applyUpdates(m_db, Uqry_Jz) : Qry_Dcj.applyUpdates(m_db, UQry_Dcj);
    if (status.ok() && stations) {
        status = m_db.execute(db::SqlByName(utf8ToGbk("Delete无线终端")));
        if (status.code == db::SqlCode::NotFound)
            status = db::Status::success();
    }
    if (status.ok())
        status = m_db.commit();
    if (!status.ok()) {
        m_db.rollback();
        return notice("提示", "保存失败!");
    }
    if (stations) {
        Qry_Jz.commitUpdates();
        // Read once committed, so the grid shows what is stored; the terminal grid's
        // unsaved edits go with its old rows, as reading it again always did.
        openTerminals();
        fillStationChoices();
    } else {
        Qry_Dcj.commitUpdates();
    }
    return std::nullopt;
}

} // namespace tavrin
