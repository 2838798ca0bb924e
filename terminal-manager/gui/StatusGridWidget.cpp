#include "gui/StatusGridWidget.h"

#include "gui/GbkText.h"

#include <QHeaderView>
#include <QPainter>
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
