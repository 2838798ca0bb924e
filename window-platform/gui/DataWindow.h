#pragma once

// A DataWindow control: a data store shown by a Qt table view. It is the data store (all
// its operations apply), plus a view that draws the definition's drawn columns (all
// columns when it draws none) under their header texts (the text object "<column>_t").
// The look of a cell (its shown text, its colours) comes from the list's presenter, a
// plain function of the program; highlighted rows are drawn in the highlight colour.
// Events: clicked, doubleclicked (row and column name; row 0 outside the rows) and
// rowfocuschanged. Keys go first to the control's key handler (the programs' `us_key`);
// the up and down arrows then move the current row, which raises rowfocuschanged. A list
// with a key handler keeps its other keys; one without lets them reach its window's
// `key` event.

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
    using DataStore::reset;
    using DataStore::selectRow;

    void setPresenter(CellPresenter presenter);
    void setClickedHandler(std::function<void(long row, const std::string& column)> handler);
    void setDoubleClickedHandler(std::function<void(long row, const std::string& column)> handler);
    void setRowFocusChangedHandler(std::function<void(long row)> handler);

    // ScrollToRow: brings the row into view without making it current; -1 when out of range.
    int scrollToRow(long row);

    // The columns drawn, in order.
    const std::vector<std::string>& shownColumns() const { return m_shownColumns; }

protected:
    void contentsChanged() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onCellActivated(const QModelIndex& index, bool doubleClick);
    void syncViewFromStore();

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
