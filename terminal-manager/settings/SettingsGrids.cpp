#include "SettingsGrids.h"

#include "SettingsGridStore.h"
#include "platform/text/Gbk.h"

#include <utility>

namespace tavrin {
namespace {

std::size_t at(StationColumn column) { return static_cast<std::size_t>(column); }
std::size_t at(TerminalColumn column) { return static_cast<std::size_t>(column); }

std::vector<std::string> columnOf(const CachedRows& rows, std::size_t column)
{
    std::vector<std::string> values;
    for (int row = 0; row < rows.rowCount(); ++row)
        values.push_back(rows.value(row, column));
    return values;
}

// Computer names compare as the database compares them: without regard to case
// and trailing blanks.
bool sameComputer(std::string_view a, std::string_view b)
{
    return platform::text::equalsIgnoringAsciiCase(
        platform::text::trimRightBlanks(a), platform::text::trimRightBlanks(b));
}

FieldNotice saveFailed()
{
    return FieldNotice{platform::text::utf8ToGbk("提示"), platform::text::utf8ToGbk("保存失败!")};
}

} // namespace

SettingsGrids::SettingsGrids(SettingsGridStore& store, std::string computerName)
    : m_store(store)
    , m_computer(std::move(computerName))
{
}

bool SettingsGrids::Open()
{
    std::optional<std::vector<GridValues>> stations = m_store.Stations();
    m_stations.load(stations ? std::move(*stations) : std::vector<GridValues>{});
    bool terminals = openTerminals();
    fillStationChoices();
    return stations && terminals;
}

bool SettingsGrids::openTerminals()
{
    std::optional<std::vector<GridValues>> terminals = m_store.Terminals(m_computer);
    m_terminals.load(terminals ? std::move(*terminals) : std::vector<GridValues>{});
    return terminals.has_value();
}

void SettingsGrids::fillStationChoices()
{
    m_stationChoices.clear();
    for (int row = 0; row < m_stations.rowCount(); ++row)
        if (sameComputer(m_stations.value(row, at(StationColumn::Computer)), m_computer))
            m_stationChoices.push_back(m_stations.value(row, at(StationColumn::Number)));
}

void SettingsGrids::Close()
{
    m_store.Close();
    m_stations.clear();
    m_terminals.clear();
}

const CachedRows& SettingsGrids::rows(GridTarget target) const
{
    return target == GridTarget::Stations ? m_stations : m_terminals;
}

CachedRows& SettingsGrids::rowsOf(GridTarget target)
{
    return target == GridTarget::Stations ? m_stations : m_terminals;
}

std::optional<FieldNotice> SettingsGrids::EditStation(int row, StationColumn column, const std::string& typed)
{
    if (row < 0 || row >= m_stations.rowCount())
        return std::nullopt;
    const std::string text = platform::text::cutAtCharacter(typed, kStationFieldSizes[at(column)]);
    switch (column) {
    case StationColumn::Number: {
        m_stations.setValue(
            row, at(StationColumn::State), StateWhenEmpty(m_stations.value(row, at(StationColumn::State))));
        StationNumberCheck check = CheckStationNumber(text, columnOf(m_stations, at(StationColumn::Number)), row);
        if (check.accepted)
            m_stations.setValue(row, at(column), check.stored);
        return check.notice;
    }
    case StationColumn::Port:
        m_stations.setValue(row, at(column), PickListValue(text, StationPortChoices()));
        return std::nullopt;
    default:
        m_stations.setValue(row, at(column), text);
        return std::nullopt;
    }
}

std::optional<FieldNotice> SettingsGrids::EditTerminal(int row, TerminalColumn column, const std::string& typed)
{
    if (row < 0 || row >= m_terminals.rowCount())
        return std::nullopt;
    const std::string text = platform::text::cutAtCharacter(typed, kTerminalFieldSizes[at(column)]);
    if (column != TerminalColumn::Number && column != TerminalColumn::Station) {
        m_terminals.setValue(row, at(column), text);
        return std::nullopt;
    }
    m_terminals.setValue(row, at(column), column == TerminalColumn::Number ? StoredTerminalNumber(text) : text);
    m_terminals.setValue(
        row, at(TerminalColumn::Usable), StateWhenEmpty(m_terminals.value(row, at(TerminalColumn::Usable))));
    m_terminals.setValue(row, at(TerminalColumn::Station),
        PickListValue(m_terminals.value(row, at(TerminalColumn::Station)), m_stationChoices));
    return std::nullopt;
}

SettingsGrids::AppendResult SettingsGrids::AppendGridRow(GridTarget target)
{
    CachedRows& rows = rowsOf(target);
    int last = rows.rowCount() - 1;
    if (last >= 0 && rows.value(last, 0).empty())
        return {last, std::nullopt};
    if (target == GridTarget::Terminals && !m_store.ComputerHasStation(m_computer))
        return {last,
            FieldNotice{platform::text::utf8ToGbk("提示"),
                platform::text::utf8ToGbk("请在左边添加本机的无线基站后再加点菜机!")}};
    return {rows.append(), std::nullopt};
}

void SettingsGrids::DeleteGridRow(GridTarget target, int row)
{
    CachedRows& rows = rowsOf(target);
    if (row >= 0 && row < rows.rowCount())
        rows.remove(row);
}

bool SettingsGrids::LeaveRow(GridTarget target, int row) { return rowsOf(target).dropUntouchedNewRow(row); }

std::optional<FieldNotice> SettingsGrids::B1Click(GridTarget target)
{
    CachedRows& rows = rowsOf(target);
    for (int row = rows.rowCount() - 1; row >= 0; --row)
        rows.dropUntouchedNewRow(row);
    std::optional<FieldNotice> refused = target == GridTarget::Terminals
        ? CheckTerminalKeys(columnOf(rows, at(TerminalColumn::Station)), columnOf(rows, at(TerminalColumn::Number)))
        : CheckStationKeys(columnOf(rows, at(StationColumn::Number)));
    if (refused)
        return refused;
    return ApplyGridChanges(target);
}

std::optional<FieldNotice> SettingsGrids::ApplyGridChanges(GridTarget target)
{
    if (target == GridTarget::Terminals) {
        if (!m_store.SaveTerminals(m_terminals.changes()))
            return saveFailed();
        m_terminals.markApplied();
        return std::nullopt;
    }
    if (!m_store.SaveStations(m_stations.changes()))
        return saveFailed();
    m_stations.markApplied();
    // The stored terminals now lack those of removed stations; the grid's unsaved
    // terminal edits go with the old rows, as reading the grid again always did.
    openTerminals();
    fillStationChoices();
    return std::nullopt;
}

} // namespace tavrin
