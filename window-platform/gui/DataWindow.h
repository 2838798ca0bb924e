#pragma once

// A DataWindow control: a data store shown by a Qt table view. It is the data store (all
// its operations apply), plus a view that draws the objects of the definition's detail
// band (columns, computed objects, texts) left to right at their widths, in rows of the
// detail band's height, under their header texts (the text that names the object as its
// head, else "<object>_t"); a definition that draws nothing shows all its columns. A cell
// shows the list's display text (code tables, drop-down children, decimal places), CR LF
// breaking it into lines. The look of a cell (its colours, or another text) comes from
// the list's presenter, a plain function of the program; highlighted rows are drawn in
// the highlight colour. Changes of values are drawn once per turn of the event loop, not
// once per setItem. Events: clicked, doubleclicked (row and the name of the object hit;
// row 0 outside the rows) and rowfocuschanged.

#include "window-platform/data/DataStore.h"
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

class DataWindowModel;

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

    // The names of the objects drawn, left to right.
    const std::vector<std::string>& shownColumns() const { return m_shownColumns; }

protected:
    void contentsChanged(Change change) override;

private:
    struct ViewObject {
        std::string name;
        std::string text; // text objects: their text; empty for columns and computed objects
        bool isText = false;
        int width = 0;
        Alignment alignment = Alignment::Left;
    };
    void onCellActivated(const QModelIndex& index, bool doubleClick);
    void syncViewFromStore();
    void rebuildObjects();
    void applyBandGeometry();
    void flushValues();

    std::vector<ViewObject> m_objects;
    bool m_valuesPending = false;

    DataWindowModel* m_model;
    CellPresenter m_presenter;
    std::vector<std::string> m_shownColumns;
    std::function<void(long, const std::string&)> m_clicked;
    std::function<void(long, const std::string&)> m_doubleClicked;
    std::function<void(long)> m_rowFocusChanged;
    bool m_syncing = false;
    long m_lastRow = 0;
    friend class DataWindowModel;
};

} // namespace wp
