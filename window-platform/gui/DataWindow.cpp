#include "window-platform/gui/DataWindow.h"

#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/Colours.h"

#include <QAbstractTableModel>

#include <QGuiApplication>
#include <QHeaderView>
#include <QPalette>
#include <algorithm>

namespace wp {

// The table model over the data window's rows; a change of rows resets it, a change of
// values repaints it.
class DataWindowModel : public QAbstractTableModel {
public:
    explicit DataWindowModel(DataWindow& list)
        : m_list(list)
    {
    }
    void refresh()
    {
        beginResetModel();
        m_rows = static_cast<int>(m_list.rowCount());
        m_columns = static_cast<int>(m_list.m_objects.size());
        endResetModel();
    }
    void repaint()
    {
        if (m_rows > 0 && m_columns > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
        if (m_columns > 0)
            emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    DataWindow& m_list;
    int m_rows = 0;
    int m_columns = 0;
};

QVariant DataWindowModel::data(const QModelIndex& index, int role) const
{
    const long row = index.row() + 1;
    if (row > m_list.rowCount() || index.column() < 0
        || static_cast<std::size_t>(index.column()) >= m_list.m_objects.size())
        return {};
    const auto& object = m_list.m_objects[static_cast<std::size_t>(index.column())];
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment horizontal = object.alignment == Alignment::Right
            ? Qt::AlignRight
            : (object.alignment == Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft);
        return QVariant::fromValue(horizontal | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::BackgroundRole && role != Qt::ForegroundRole)
        return {};
    const std::string& column = object.name;
    const CellLook look = m_list.m_presenter ? m_list.m_presenter(m_list, row, column) : CellLook{};
    switch (role) {
    case Qt::DisplayRole: {
        QString text = QString::fromStdString(
            look.text ? *look.text : (object.isText ? object.text : m_list.displayText(row, column)));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return text;
    }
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
        || static_cast<std::size_t>(section) >= m_list.m_objects.size())
        return {};
    const std::string& object = m_list.m_objects[static_cast<std::size_t>(section)].name;
    const BandObject* header = m_list.definition().headerOf(object);
    return QString::fromStdString(header ? header->text : object);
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
    const std::string column = index.isValid() && static_cast<std::size_t>(index.column()) < m_objects.size()
        ? m_objects[static_cast<std::size_t>(index.column())].name
        : std::string();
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

void DataWindow::rebuildObjects()
{
    m_objects.clear();
    std::vector<const BandObject*> detail;
    const ListDefinition& d = definition();
    for (const BandObject& column : d.drawnColumns) {
        if (d.columnNumber(column.name) > 0 && wp::lower(column.band) != "header" && wp::lower(column.band) != "footer")
            detail.push_back(&column);
    }
    for (const auto* objects : {&d.computed, &d.texts}) {
        for (const BandObject& object : *objects) {
            if (wp::lower(object.band) == "detail")
                detail.push_back(&object);
        }
    }
    std::stable_sort(detail.begin(), detail.end(),
        [](const BandObject* a, const BandObject* b) { return a->geometry.x < b->geometry.x; });
    const auto isText = [&](const BandObject* object) {
        return object >= d.texts.data() && object < d.texts.data() + d.texts.size();
    };
    for (const BandObject* object : detail) {
        const bool text = isText(object);
        m_objects.push_back({text ? object->name : wp::lower(object->name), text ? object->text : std::string(), text,
            object->geometry.width, object->alignment});
    }
    if (m_objects.empty()) {
        for (const ColumnDefinition& column : d.columns)
            m_objects.push_back({column.name, {}, false, 0, Alignment::Left});
    }
    m_shownColumns.clear();
    for (const ViewObject& object : m_objects)
        m_shownColumns.push_back(object.name);
}

void DataWindow::applyBandGeometry()
{
    const ListDefinition& d = definition();
    for (std::size_t c = 0; c < m_objects.size(); ++c) {
        if (m_objects[c].width > 0)
            setColumnWidth(static_cast<int>(c), m_objects[c].width * 7 / 32);
    }
    if (d.detailHeight > 0) {
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(std::max(1, d.detailHeight / 4));
    }
    horizontalHeader()->setVisible(d.headerHeight != 0);
    if (d.headerHeight > 0)
        horizontalHeader()->setFixedHeight(std::max(1, d.headerHeight / 4));
}

void DataWindow::contentsChanged(Change change)
{
    if (change == Change::Rows) {
        rebuildObjects();
        if (m_syncing)
            return;
        m_valuesPending = false;
        m_model->refresh();
        applyBandGeometry();
        syncViewFromStore();
        return;
    }
    if (m_syncing)
        return;
    if (getRow() != m_lastRow)
        syncViewFromStore();
    if (!m_valuesPending) {
        m_valuesPending = true;
        QMetaObject::invokeMethod(this, &DataWindow::flushValues, Qt::QueuedConnection);
    }
}

void DataWindow::flushValues()
{
    if (!m_valuesPending)
        return;
    m_valuesPending = false;
    m_model->repaint();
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
