#pragma once

// A status grid of the test or the download page (sgCs, sgSendCpSys) as a table
// widget whose header rows are rows of the table itself, read and written through
// ITestGrid in GBK. Every cell is painted in the colour the page's rules give it
// (asked per cell, so the colours follow the download's flags at each repaint) and
// aligned as the grid's kind says.

#include <QTableWidget>

#include <functional>

#include "terminal-manager/app/PageRules.h"
#include "terminal-manager/polling/TestGrid.h"

namespace tavrin::gui {

class StatusGridWidget final : public QTableWidget, public ITestGrid {
    Q_OBJECT
public:
    using ColourRule = std::function<CellColour(int row, int column)>;

    StatusGridWidget(StatusGrid kind, int columns, QWidget* parent = nullptr);

    int rowCount() const override { return QTableWidget::rowCount(); }
    std::optional<std::string> cell(int row, int column) const override;
    void setCell(int row, int column, const std::string& text) override;

    // One row a terminal below the header rows: its number, then "0" in every count
    // of the test grid, an empty state in the download grid.
    void fillTerminalRows(const std::vector<TickNode>& terminals);
    void setColourRule(ColourRule rule) { m_colour = std::move(rule); }
    CellColour cellColour(int row, int column) const;
    Qt::Alignment cellAlignment(int row, int column) const;
    StatusGrid kind() const { return m_kind; }
    // The column width a cell needs to show the text whole, in the grid's font.
    int widthForText(const QString& text) const;
    // The grid's width with all its columns, its vertical scroll bar and its frame.
    int widthForColumns() const;

private:
    StatusGrid m_kind;
    ColourRule m_colour;
};

} // namespace tavrin::gui
