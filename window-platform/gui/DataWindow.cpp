#include "window-platform/gui/DataWindow.h"

#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/Colours.h"
#include "window-platform/gui/VirtualKeys.h"

#include <QAbstractTableModel>

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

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
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(qtAlignmentOf(object.alignment));
    if (role == Qt::FontRole)
        return m_list.fontOf(object.fontPoints, object.weight);
    if (role != Qt::DisplayRole && role != Qt::BackgroundRole && role != Qt::ForegroundRole)
        return {};
    const std::string& column = object.name;
    const CellLook look = m_list.m_presenter ? m_list.m_presenter(m_list, row, column) : CellLook{};
    switch (role) {
    case Qt::DisplayRole: {
        QString text = QString::fromStdString(
            look.text ? *look.text : (object.isText ? m_list.objectText(object) : m_list.displayText(row, column)));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return text;
    }
    case Qt::BackgroundRole:
        if (m_list.isSelected(row))
            return QGuiApplication::palette().color(QPalette::Highlight);
        if (const auto background = look.background ? look.background : object.background)
            return QVariant(qColorOf(*background));
        return {};
    case Qt::ForegroundRole:
        if (m_list.isSelected(row))
            return QGuiApplication::palette().color(QPalette::HighlightedText);
        if (const auto foreground = look.foreground ? look.foreground : object.textColour)
            return QVariant(qColorOf(*foreground));
        return {};
    default:
        return {};
    }
}

QVariant DataWindowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::FontRole) || orientation != Qt::Horizontal || section < 0
        || static_cast<std::size_t>(section) >= m_list.m_objects.size())
        return {};
    const std::string& object = m_list.m_objects[static_cast<std::size_t>(section)].name;
    const BandObject* header = m_list.definition().headerOf(object);
    if (role == Qt::FontRole) {
        if (!header || (header->fontPoints <= 0 && header->weight == Weight::Normal))
            return {};
        return m_list.fontOf(header->fontPoints, header->weight);
    }
    return QString::fromStdString(header ? header->text : object);
}

namespace {

void paintObject(QPainter& painter, const DrawnObject& drawn, const QPalette& palette)
{
    if (drawn.box.isEmpty())
        return;
    painter.save();
    if (drawn.background.isValid())
        painter.fillRect(drawn.box, drawn.background);
    painter.setClipRect(drawn.box);
    painter.setFont(drawn.text.font);
    painter.setPen(drawn.foreground.isValid() ? drawn.foreground : palette.color(QPalette::Text));
    for (const CellLine& line : drawn.text.lines)
        painter.drawText(line.rect, static_cast<int>(qtAlignmentOf(drawn.alignment)), line.text);
    painter.restore();
}

QString shownText(std::string_view text)
{
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace

// Paints a free-form list's objects in their boxes. A grid list's cell is Qt's own but for
// its text, which is laid out as a free-form object's is, so it fits the cell alike.
class DataWindowDelegate : public QStyledItemDelegate {
public:
    explicit DataWindowDelegate(DataWindow& list)
        : QStyledItemDelegate(&list)
        , m_list(list)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_list.freeForm()) {
            QStyleOptionViewItem cell = option;
            initStyleOption(&cell, index);
            cell.text.clear();
            const QWidget* view = cell.widget;
            (view ? view->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
            DrawnObject drawn = m_list.drawnCellAt(index, option.rect);
            drawn.background = QColor();
            paintObject(*painter, drawn, cell.palette);
            return;
        }
        painter->fillRect(option.rect, m_list.listBackground());
        paintObject(*painter, m_list.drawnCellAt(index, option.rect), m_list.palette());
    }

private:
    DataWindow& m_list;
};

// The header band of a free-form list: its texts where they stand, scrolled with the rows.
class BandHeader : public QHeaderView {
public:
    explicit BandHeader(DataWindow& list)
        : QHeaderView(Qt::Horizontal, &list)
        , m_list(list)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!m_list.freeForm()) {
            QHeaderView::paintEvent(event);
            return;
        }
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), m_list.listBackground());
        for (const DrawnObject& drawn : m_list.bandObjects("header", offset()))
            paintObject(painter, drawn, palette());
    }

private:
    DataWindow& m_list;
};

// The footer band, under the rows and above the horizontal scroll bar.
class BandStrip : public QWidget {
public:
    explicit BandStrip(DataWindow& list)
        : QWidget(&list)
        , m_list(list)
    {
        setObjectName(QStringLiteral("footer"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_list.listBackground());
        for (const DrawnObject& drawn : m_list.bandObjects("footer", m_list.horizontalOffset()))
            paintObject(painter, drawn, palette());
    }

private:
    DataWindow& m_list;
};

DataWindow::DataWindow(QWidget* parent, const char* name, UnitRect geometry, int tabOrder)
    : ControlOf<QTableView>(parent, name, geometry, tabOrder)
    , m_model(new DataWindowModel(*this))
    , m_delegate(new DataWindowDelegate(*this))
    , m_header(new BandHeader(*this))
    , m_footer(new BandStrip(*this))
{
    setHorizontalHeader(m_header);
    setItemDelegate(m_delegate);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (!m_releaseEndsDoubleClick)
            onCellActivated(index, false);
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, [this] { m_footer->update(); });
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
    std::string column = index.isValid() && static_cast<std::size_t>(index.column()) < m_objects.size()
        ? m_objects[static_cast<std::size_t>(index.column())].name
        : std::string();
    // In a free-form list a click between the objects of a row hits the row but no object.
    if (!column.empty() && freeForm() && m_mouseAt && !drawnCellAt(index, visualRect(index)).box.contains(*m_mouseAt))
        column.clear();
    if (row > 0) {
        m_syncing = true;
        setRow(row);
        setColumn(column);
        m_syncing = false;
        syncViewFromStore();
    }
    runHandler(doubleClick ? m_doubleClicked : m_clicked, row, column);
}

int DataWindow::scrollToRow(long row)
{
    if (row < 1 || row > rowCount())
        return -1;
    scrollTo(m_model->index(static_cast<int>(row - 1), 0));
    return 1;
}

void DataWindow::mousePressEvent(QMouseEvent* event)
{
    // The view makes a press of its own out of a double-click off the pressed row: that is
    // still the double-click, and not the first click of one.
    if (!m_handlingDoubleClick) {
        m_inDoubleClick = false;
        const QModelIndex under = indexAt(event->position().toPoint());
        m_pressedKey = under.isValid() ? rowKey(under.row() + 1) : RowKey();
    }
    QTableView::mousePressEvent(event);
}

void DataWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_mouseAt = event->position().toPoint();
    // The release that ends a double-click is no click of its own.
    m_releaseEndsDoubleClick = std::exchange(m_inDoubleClick, false);
    QTableView::mouseReleaseEvent(event);
    m_releaseEndsDoubleClick = false;
    m_mouseAt.reset();
}

void DataWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // What lies under the pointer is taken before the handler runs, and the handler runs
    // once: a handler that changes the rows (a line served and filtered out, a row
    // deleted) must not find its own change read as a second double-click. Outside the
    // rows the handler gets row 0.
    const QPoint at = event->position().toPoint();
    QModelIndex target;
    const bool forARow = doubleClickTarget(indexAt(at), target);
    const QPersistentModelIndex kept = target;
    m_mouseAt = at;
    m_inDoubleClick = true;
    // The view's own handling (the press it makes of a double-click off the pressed row),
    // which signals nothing that is connected.
    m_handlingDoubleClick = true;
    QTableView::mouseDoubleClickEvent(event);
    m_handlingDoubleClick = false;
    if (forARow)
        onCellActivated(kept.isValid() ? QModelIndex(kept) : QModelIndex(), true);
    m_mouseAt.reset();
}

bool DataWindow::doubleClickTarget(const QModelIndex& hit, QModelIndex& target) const
{
    target = hit;
    if (!hasKeyColumns())
        return true;
    // The first click was outside the rows: so is the double-click, whatever has come
    // under the pointer since.
    if (m_pressedKey.empty()) {
        target = QModelIndex();
        return true;
    }
    const long row = findRowByKey(m_pressedKey);
    if (row < 1)
        return false;
    target = m_model->index(static_cast<int>(row - 1), hit.isValid() ? hit.column() : 0);
    return true;
}

void DataWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = virtualKeyOf(event->key());
    if (deliverKey(key)) {
        event->accept();
        return;
    }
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
            object->geometry.width, object->alignment, object->geometry, 0, object->fontPoints, object->weight,
            object->textColour, object->background});
    }
    if (m_objects.empty()) {
        for (const ColumnDefinition& column : d.columns)
            m_objects.push_back({column.name, {}, false, 0, Alignment::Left});
    }
    // A free-form list's object stands in a column from its own x to the next object's,
    // the first from the band's left edge, so every object is drawn at its design place.
    for (std::size_t c = 0; c < m_objects.size(); ++c)
        m_objects[c].slotStart = c == 0 ? 0 : unitsToPixelsX(m_objects[c].geometry.x);
    m_shownColumns.clear();
    for (const ViewObject& object : m_objects)
        m_shownColumns.push_back(object.name);
}

void DataWindow::applyBandGeometry()
{
    const ListDefinition& d = definition();
    for (std::size_t c = 0; c < m_objects.size(); ++c) {
        if (freeForm()) {
            const ViewObject& object = m_objects[c];
            const int end = c + 1 < m_objects.size() ? m_objects[c + 1].slotStart
                                                     : unitsToPixelsX(object.geometry.x + object.geometry.width);
            setColumnWidth(static_cast<int>(c), std::max(0, end - object.slotStart));
        } else if (m_objects[c].width > 0) {
            setColumnWidth(static_cast<int>(c), m_objects[c].width * 7 / 32);
        }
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
        applyPresentation();
        // The current row is a row of the new rows, even where its number stayed.
        m_lastRow = 0;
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

bool DataWindow::freeForm() const
{
    return definition().presentation == Presentation::FreeForm && !m_objects.empty()
        && m_objects.front().geometry.width > 0;
}

QColor DataWindow::listBackground() const
{
    const auto& background = definition().background;
    return background ? qColorOf(*background) : palette().color(QPalette::Base);
}

QFont DataWindow::fontOf(int points, Weight weight) const
{
    // The lists' objects are Arial; one without a size of its own takes the list's size.
    QFont font = this->font();
    font.setFamily(QStringLiteral("Arial"));
    if (points > 0)
        font.setPointSize(points);
    font.setBold(weight == Weight::Bold);
    return font;
}

std::string DataWindow::objectText(const ViewObject& object) const
{
    for (const BandObject& text : definition().texts) {
        if (text.name == object.name)
            return text.text;
    }
    return object.text;
}

void DataWindow::applyPresentation()
{
    const bool free = freeForm();
    setShowGrid(!free);
    m_header->setSectionsClickable(!free);
    if (definition().background) {
        QPalette colours = palette();
        colours.setColor(QPalette::Base, qColorOf(*definition().background));
        setPalette(colours);
    }
}

DrawnObject DataWindow::drawnCellAt(const QModelIndex& index, const QRect& cell) const
{
    DrawnObject drawn;
    if (!index.isValid() || static_cast<std::size_t>(index.column()) >= m_objects.size())
        return drawn;
    const ViewObject& object = m_objects[static_cast<std::size_t>(index.column())];
    drawn.name = object.name;
    drawn.alignment = object.alignment;
    drawn.box = cell;
    if (freeForm()) {
        const UnitRect& g = object.geometry;
        drawn.box = QRect(cell.left() + unitsToPixelsX(g.x) - object.slotStart, cell.top() + unitsToPixelsY(g.y),
                        unitsToPixelsX(g.width), unitsToPixelsY(g.height))
            & cell;
    }
    drawn.background = m_model->data(index, Qt::BackgroundRole).value<QColor>();
    drawn.foreground = m_model->data(index, Qt::ForegroundRole).value<QColor>();
    const QVariant font = m_model->data(index, Qt::FontRole);
    drawn.text = layOutCellText(m_model->data(index, Qt::DisplayRole).toString(),
        font.isValid() ? font.value<QFont>() : this->font(), drawn.box.adjusted(1, 0, -1, 0));
    return drawn;
}

DrawnObject DataWindow::drawnCell(long row, const std::string& object) const
{
    const auto shown = std::find(m_shownColumns.begin(), m_shownColumns.end(), wp::lower(object));
    const auto named
        = shown != m_shownColumns.end() ? shown : std::find(m_shownColumns.begin(), m_shownColumns.end(), object);
    if (row < 1 || row > m_model->rowCount() || named == m_shownColumns.end())
        return {};
    const QModelIndex index
        = m_model->index(static_cast<int>(row - 1), static_cast<int>(named - m_shownColumns.begin()));
    DrawnObject drawn = drawnCellAt(index, visualRect(index).translated(viewport()->geometry().topLeft()));
    return drawn;
}

std::vector<DrawnObject> DataWindow::bandObjects(std::string_view band, int xOffset) const
{
    std::vector<DrawnObject> drawn;
    for (const BandObject& text : definition().texts) {
        if (wp::lower(text.band) != band)
            continue;
        DrawnObject object;
        object.name = text.name;
        object.alignment = text.alignment;
        object.box = QRect(unitsToPixelsX(text.geometry.x) - xOffset, unitsToPixelsY(text.geometry.y),
            unitsToPixelsX(text.geometry.width), unitsToPixelsY(text.geometry.height));
        if (text.background)
            object.background = qColorOf(*text.background);
        if (text.textColour)
            object.foreground = qColorOf(*text.textColour);
        object.text = layOutCellText(
            shownText(text.text), fontOf(text.fontPoints, text.weight), object.box.adjusted(1, 0, -1, 0));
        drawn.push_back(std::move(object));
    }
    return drawn;
}

std::vector<DrawnObject> DataWindow::drawnBand(std::string_view band) const
{
    const bool header = band == "header";
    const QWidget* strip = header ? static_cast<const QWidget*>(m_header->viewport()) : m_footer;
    if (!freeForm() || strip->isHidden() || (header && m_header->isHidden()))
        return {};
    const QPoint origin = strip->mapTo(this, QPoint(0, 0));
    std::vector<DrawnObject> drawn = bandObjects(band, header ? m_header->offset() : horizontalOffset());
    for (DrawnObject& object : drawn) {
        object.box.translate(origin);
        for (CellLine& line : object.text.lines)
            line.rect.translate(origin);
    }
    return drawn;
}

void DataWindow::updateGeometries()
{
    QTableView::updateGeometries();
    // The table places its header above the rows; the footer band takes the rows' bottom.
    const int footer = definition().footerHeight > 0 ? std::max(1, definition().footerHeight / 4) : 0;
    const QMargins margins = viewportMargins();
    if (margins.bottom() != footer)
        setViewportMargins(margins.left(), margins.top(), margins.right(), footer);
    if (footer == 0) {
        m_footer->hide();
        return;
    }
    const QRect rows = viewport()->geometry();
    m_footer->setGeometry(rows.left(), rows.bottom() + 1, rows.width(), footer);
    m_footer->show();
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
        runHandler(m_rowFocusChanged, row);
    }
}

} // namespace wp
