#pragma once

// A DataWindow control: a data store shown by a Qt table view. It is the data store (all
// its operations apply), plus a view that draws the objects of the definition's detail
// band (columns, computed objects, texts) left to right at their widths, in rows of the
// detail band's height, under their header texts (the text that names the object as its
// head, else "<object>_t"); a definition that draws nothing shows all its columns. A cell
// shows the list's display text (code tables, drop-down children, decimal places), CR LF
// breaking it into lines. A free-form list draws each object at its place in its band, in
// the object's font and colours, its lines fitted into its box (CellText.h), the gaps in
// the list's background, and its header and footer bands' texts where they stand (a title
// over no column included); a grid list draws its columns side by side under column
// titles, in the objects' fonts (Arial), each cell's text fitted into it as a free-form
// object's is. The look of a cell (its colours, or another text) comes from
// the list's presenter, a plain function of the program; highlighted rows are drawn in
// the highlight colour. Changes of values are drawn once per turn of the event loop, not
// once per setItem. Events: clicked, doubleclicked (row and the name of the object hit;
// row 0 outside the rows; one call for each double-click, whatever the handler does to the
// rows) and rowfocuschanged (also after each change of the rows, for the current row of
// the new rows, so a handler that highlights it finds it highlighted again). A list with
// key columns (DataStore::setKeyColumns) takes a double-click for the row that was under
// its first click, found by its key where it now stands (rows read anew between the two
// clicks may have moved it) and made current; when that row is gone, the double-click
// raises nothing. Keys go first to the control's key handler
// (the programs' `us_key`); the up and down arrows then move the current row, which raises
// rowfocuschanged. A list with a key handler keeps its other keys; one without lets them
// reach its window's `key` event.

#include "window-platform/data/DataStore.h"
#include "window-platform/gui/CellText.h"
#include "window-platform/gui/Control.h"

#include <QTableView>

#include <functional>
#include <optional>
#include <string>

namespace wp {

struct CellLook {
    std::optional<std::string> text;
    std::optional<long> background; // Windows colour numbers
    std::optional<long> foreground;
};
using CellPresenter = std::function<CellLook(const DataStore& list, long row, const std::string& column)>;

// What one object draws, in the control's own pixel coordinates.
struct DrawnObject {
    std::string name;
    QRect box;
    QColor background; // invalid: the list's background shows
    QColor foreground;
    Alignment alignment = Alignment::Left;
    CellText text;
};

class DataWindowModel;
class DataWindowDelegate;
class BandHeader;
class BandStrip;

class DataWindow : public ControlOf<QTableView>, public DataStore {
    Q_OBJECT
public:
    DataWindow(QWidget* parent, const char* name, UnitRect geometry, int tabOrder = 0);
    ~DataWindow() override;
    std::string_view kind() const override { return "datawindow"; }
    // The list's operations, where the view has functions of the same names.
    using DataStore::create;
    using DataStore::find;
    using DataStore::reset;
    using DataStore::selectRow;

    void setPresenter(CellPresenter presenter);
    void setClickedHandler(std::function<void(long row, const std::string& column)> handler);
    void setDoubleClickedHandler(std::function<void(long row, const std::string& column)> handler);
    void setRowFocusChangedHandler(std::function<void(long row)> handler);

    // ScrollToRow: brings the row into view without making it current; -1 when out of range.
    int scrollToRow(long row);

    // The names of the objects drawn, left to right.
    const std::vector<std::string>& shownColumns() const { return m_shownColumns; }

    // What the object draws in a row (1-based) as it is scrolled now; an empty name when
    // the row or the object is not drawn.
    DrawnObject drawnCell(long row, const std::string& object) const;
    // The texts drawn in the header or footer band (free-form lists).
    std::vector<DrawnObject> drawnBand(std::string_view band) const;

protected:
    void contentsChanged(Change change) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void updateGeometries() override;

private:
    struct ViewObject {
        std::string name;
        std::string text; // text objects: their text; empty for columns and computed objects
        bool isText = false;
        int width = 0;
        Alignment alignment = Alignment::Left;
        UnitRect geometry{};
        int slotStart = 0; // free-form lists: where the object's column starts, in pixels
        int fontPoints = 0;
        Weight weight = Weight::Normal;
        std::optional<long> textColour{};
        std::optional<long> background{};
    };
    bool freeForm() const;
    QColor listBackground() const;
    QFont fontOf(int points, Weight weight) const;
    std::string objectText(const ViewObject& object) const;
    DrawnObject drawnCellAt(const QModelIndex& index, const QRect& cell) const;
    std::vector<DrawnObject> bandObjects(std::string_view band, int xOffset) const;
    void applyPresentation();
    void onCellActivated(const QModelIndex& index, bool doubleClick);
    // What a double-click at `hit` is for; false when it is for a row that is gone.
    bool doubleClickTarget(const QModelIndex& hit, QModelIndex& target) const;
    void syncViewFromStore();
    void rebuildObjects();
    void applyBandGeometry();
    void flushValues();

    std::vector<ViewObject> m_objects;
    bool m_valuesPending = false;
    std::optional<QPoint> m_mouseAt; // in the viewport, while a click is being handled
    bool m_inDoubleClick = false; // from a double-click to the next press or release
    bool m_handlingDoubleClick = false; // while the double-click event itself runs
    bool m_releaseEndsDoubleClick = false;
    RowKey m_pressedKey; // the key of the row under the last press; empty outside the rows

    DataWindowModel* m_model;
    DataWindowDelegate* m_delegate;
    BandHeader* m_header;
    BandStrip* m_footer;
    CellPresenter m_presenter;
    std::vector<std::string> m_shownColumns;
    std::function<void(long, const std::string&)> m_clicked;
    std::function<void(long, const std::string&)> m_doubleClicked;
    std::function<void(long)> m_rowFocusChanged;
    bool m_syncing = false;
    long m_lastRow = 0;
    friend class DataWindowModel;
    friend class DataWindowDelegate;
    friend class BandHeader;
    friend class BandStrip;
};

} // namespace wp
