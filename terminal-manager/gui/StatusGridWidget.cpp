#include "terminal-manager/gui/StatusGridWidget.h"

#include "terminal-manager/gui/GbkText.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

namespace tavrin::gui {
namespace {

class CellDelegate final : public QStyledItemDelegate {
public:
    explicit CellDelegate(StatusGridWidget& grid)
        : QStyledItemDelegate(&grid)
        , m_grid(grid)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        CellColour c = m_grid.cellColour(index.row(), index.column());
        painter->fillRect(option.rect, QColor(c.red, c.green, c.blue));
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        cell.displayAlignment = m_grid.cellAlignment(index.row(), index.column());
        cell.backgroundBrush = Qt::NoBrush;
        QStyledItemDelegate::paint(painter, cell, index);
    }

private:
    StatusGridWidget& m_grid;
};

} // namespace

StatusGridWidget::StatusGridWidget(StatusGrid kind, int columns, QWidget* parent)
    : QTableWidget(0, columns, parent)
    , m_kind(kind)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(16);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setItemDelegate(new CellDelegate(*this));
}

std::optional<std::string> StatusGridWidget::cell(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return std::nullopt;
    const QTableWidgetItem* found = item(row, column);
    return found ? toGbk(found->text()) : std::string();
}

void StatusGridWidget::setCell(int row, int column, const std::string& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    if (QTableWidgetItem* found = item(row, column))
        found->setText(fromGbk(text));
    else
        setItem(row, column, new QTableWidgetItem(fromGbk(text)));
}

void StatusGridWidget::fillTerminalRows(const std::vector<TickNode>& terminals)
{
    const int n = static_cast<int>(terminals.size());
    const int first = m_kind == StatusGrid::Test ? 2 : 1;
    const std::string empty = m_kind == StatusGrid::Test ? "0" : "";
    setRowCount(StatusGridRowCount(m_kind, n));
    for (int i = 0; i < n; ++i) {
        setCell(first + i, 0, terminals[static_cast<std::size_t>(i)].text);
        for (int c = 1; c < columnCount(); ++c)
            setCell(first + i, c, empty);
    }
}

int StatusGridWidget::widthForText(const QString& text) const
{
    // What the item delegate keeps on each side of a cell's text, and the grid line.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return fontMetrics().horizontalAdvance(text) + 2 * margin + 1;
}

int StatusGridWidget::widthForColumns() const
{
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < columnCount(); ++c)
        width += columnWidth(c);
    return width;
}

CellColour StatusGridWidget::cellColour(int row, int column) const
{
    return m_colour ? m_colour(row, column) : GridCellColour(m_kind, row, column, {});
}

Qt::Alignment StatusGridWidget::cellAlignment(int row, int column) const
{
    if (m_kind == StatusGrid::Test || row == 0 || column == 0)
        return Qt::AlignCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace tavrin::gui
