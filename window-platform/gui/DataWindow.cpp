#include "window-platform/gui/DataWindow.h"

#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/Colours.h"
#include "window-platform/gui/VirtualKeys.h"

#include <QAbstractTableModel>

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <algorithm>

namespace wp {

// The table model over the data window's rows; every change of the store resets it,
// which the lists of the programs (tens to hundreds of rows) afford.
class DataWindowModel : public QAbstractTableModel {
public:
    explicit DataWindowModel(DataWindow& list)
        : m_list(list)
    {
    }
    void refresh()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_list.rowCount());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_list.m_shownColumns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    DataWindow& m_list;
};

QVariant DataWindowModel::data(const QModelIndex& index, int role) const
{
    const long row = index.row() + 1;
    const std::string& column = m_list.m_shownColumns[static_cast<std::size_t>(index.column())];
    const CellLook look = m_list.m_presenter ? m_list.m_presenter(m_list, row, column) : CellLook{};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(look.text ? *look.text : m_list.getItemString(row, column));
    case Qt::BackgroundRole:
        if (m_list.isSelected(row))
            return QGuiApplication::palette().color(QPalette::Highlight);
        return look.background ? QVariant(qColorOf(*look.background)) : QVariant();
    case Qt::ForegroundRole:
        if (m_list.isSelected(row))
            return QGuiApplication::palette().color(QPalette::HighlightedText);
        return look.foreground ? QVariant(qColorOf(*look.foreground)) : QVariant();
    default:
        return {};
    }
}

QVariant DataWindowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0
        || static_cast<std::size_t>(section) >= m_list.m_shownColumns.size())
        return {};
    const std::string& column = m_list.m_shownColumns[static_cast<std::size_t>(section)];
    const std::string header = m_list.describe(column + "_t.text");
    return QString::fromStdString(header == "!" ? column : header);
}

DataWindow::DataWindow(QWidget* parent, const char* name, UnitRect geometry, int tabOrder)
    : ControlOf<QTableView>(parent, name, geometry, tabOrder)
    , m_model(new DataWindowModel(*this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) { onCellActivated(index, false); });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { onCellActivated(index, true); });
}

DataWindow::~DataWindow()
{
    setModel(nullptr);
    delete m_model;
}

void DataWindow::setPresenter(CellPresenter presenter)
{
    m_presenter = std::move(presenter);
    m_model->refresh();
}

void DataWindow::setClickedHandler(std::function<void(long, const std::string&)> handler)
{
    m_clicked = std::move(handler);
}

void DataWindow::setDoubleClickedHandler(std::function<void(long, const std::string&)> handler)
{
    m_doubleClicked = std::move(handler);
}

void DataWindow::setRowFocusChangedHandler(std::function<void(long)> handler)
{
    m_rowFocusChanged = std::move(handler);
}

void DataWindow::onCellActivated(const QModelIndex& index, bool doubleClick)
{
    const long row = index.isValid() ? index.row() + 1 : 0;
    const std::string column = index.isValid() ? m_shownColumns[static_cast<std::size_t>(index.column())] : "";
    if (row > 0) {
        m_syncing = true;
        setRow(row);
        setColumn(column);
        m_syncing = false;
        syncViewFromStore();
    }
    auto& handler = doubleClick ? m_doubleClicked : m_clicked;
    if (handler)
        handler(row, column);
}

int DataWindow::scrollToRow(long row)
{
    if (row < 1 || row > rowCount())
        return -1;
    scrollTo(m_model->index(static_cast<int>(row - 1), 0));
    return 1;
}

void DataWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = virtualKeyOf(event->key());
    deliverKey(key);
    if (key == vk::Up || key == vk::Down) {
        const long row = getRow() + (key == vk::Up ? -1 : 1);
        if (row >= 1 && row <= rowCount())
            setRow(row);
        event->accept();
        return;
    }
    if (hasKeyHandler())
        event->accept();
    else
        event->ignore();
}

void DataWindow::contentsChanged()
{
    m_shownColumns.clear();
    for (const BandObject& drawn : definition().drawnColumns) {
        if (definition().columnNumber(drawn.name) > 0)
            m_shownColumns.push_back(wp::lower(drawn.name));
    }
    if (m_shownColumns.empty()) {
        for (const ColumnDefinition& column : definition().columns)
            m_shownColumns.push_back(column.name);
    }
    if (m_syncing)
        return;
    m_model->refresh();
    syncViewFromStore();
}

void DataWindow::syncViewFromStore()
{
    const long row = getRow();
    if (row > 0 && !m_shownColumns.empty()) {
        const auto shown = std::find(m_shownColumns.begin(), m_shownColumns.end(), getColumnName());
        const int column = shown == m_shownColumns.end() ? 0 : static_cast<int>(shown - m_shownColumns.begin());
        setCurrentIndex(m_model->index(static_cast<int>(row - 1), column));
    }
    if (row != m_lastRow) {
        m_lastRow = row;
        if (m_rowFocusChanged)
            m_rowFocusChanged(row);
    }
}

} // namespace wp
