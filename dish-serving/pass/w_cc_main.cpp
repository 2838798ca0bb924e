#include "dish-serving/pass/w_cc_main.h"

#include "dish-serving/layout/WindowLayoutAdapter.h"
#include "dish-serving/pass/PassDefinitions.h"
#include "dish-serving/pass/PassPresenters.h"
#include "dish-serving/pass/PassRules.h"
#include "dish-serving/pass/RoomMap.h"
#include "dish-serving/pass/ScanKeysToField.h"
#include "dish-serving/setup-cfg/SetupCfgReaders.h"
#include "dish-serving/startup/Globals.h"

#include "platform/dbserver/ChangeWatch.h"

#include "window-platform/core/Expression.h"

#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/DropDownListBox.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"

#include "window-platform/data/Cursor.h"
#include "window-platform/gui/Colours.h"

#include <QButtonGroup>
#include <QFont>
#include <QPalette>
#include <QScrollBar>

#include <optional>
#include <utility>

namespace quillet {

w_cc_main::w_cc_main()
    : wp::Window("w_cc_main", {0, 0, 3657, 2400})
{
    setTitle("Quillet");
    setupControls();
    setupLists();
    styleControls();
    setupHandlers();
    setupRowHighlights();
    setupScanKeys();
}

void w_cc_main::setupControls()
{
    ddlb_ft = new wp::DropDownListBox(this, "ddlb_ft", {1221, 48, 393, 748}, 50);
    for (const char* item : {"占用", "打单", "清洁", "预定", "维修", "可用", "全部"})
        ddlb_ft->addItem(item);
    st_6 = new wp::StaticText(this, "st_6", {1001, 64, 224, 76}, "房态:");
    dw_0 = new wp::DataWindow(this, "dw_0", {759, 996, 411, 292}, 60);
    rb_4 = new wp::RadioButton(this, "rb_4", {1006, 192, 288, 84}, 0, "沽清");
    rb_2 = new wp::RadioButton(this, "rb_2", {507, 192, 425, 84}, 0, "房位列表");
    rb_1 = new wp::RadioButton(this, "rb_1", {78, 192, 357, 72}, 0, "房位图");
    ddlb_qw = new wp::DropDownListBox(this, "ddlb_qw", {279, 48, 617, 748}, 40);
    st_5 = new wp::StaticText(this, "st_5", {59, 64, 224, 76}, "房位:");
    st_4 = new wp::StaticText(this, "st_4", {3310, 2156, 251, 68}, "退菜");
    st_3 = new wp::StaticText(this, "st_3", {3045, 2156, 251, 68}, "催菜");
    sle_tm = new wp::SingleLineEdit(this, "sle_tm", {2194, 2132, 745, 124}, 20);
    st_2 = new wp::StaticText(this, "st_2", {1947, 2156, 238, 88}, "条码:");
    st_xx = new wp::StaticText(this, "st_xx", {1778, 184, 1815, 88}, "");
    ddlb_zt = new wp::DropDownListBox(this, "ddlb_zt", {2167, 48, 549, 592}, 30);
    for (const char* item : {"全部", "未出品", "已出品"})
        ddlb_zt->addItem(item);
    st_1 = new wp::StaticText(this, "st_1", {1783, 64, 375, 84}, "出品状态:");
    cb_esc = new wp::CommandButton(this, "cb_esc", {3177, 48, 389, 100}, 20, "退出_Esc");
    gb_1 = new wp::GroupBox(this, "gb_1", {3141, 0, 453, 168}, "");
    gb_2 = new wp::GroupBox(this, "gb_2", {1765, 0, 1056, 168}, "");
    gb_3 = new wp::GroupBox(this, "gb_3", {1929, 2084, 1664, 192}, "");
    dw_5 = new wp::DataWindow(this, "dw_5", {210, 996, 411, 292}, 50);
    dw_1 = new wp::DataWindow(this, "dw_1", {1929, 280, 1664, 1804}, 30);
    gb_4 = new wp::GroupBox(this, "gb_4", {27, 0, 1659, 168}, "");
    dw_3 = new wp::DataWindow(this, "dw_3", {27, 1536, 1893, 740}, 40);
    dw_00 = new wp::DataWindow(this, "dw_00", {27, 280, 1893, 1248}, 40);
    dw_4 = new wp::DataWindow(this, "dw_4", {27, 280, 1893, 1996}, 50);
    dw_2 = new wp::DataWindow(this, "dw_2", {27, 280, 1893, 1248}, 40);
    dw_0->hide();
    dw_5->hide();
    // The lists start with nothing chosen, so their filters start open.
    for (wp::DropDownListBox* list : {ddlb_ft, ddlb_zt})
        list->setCurrentIndex(-1);
}

// Each list's definition and presenter, and the columns a refresh finds its current row by.
void w_cc_main::setupLists()
{
    registerPassDefinitions();
    dw_0->setDataObject("d_cc_bfmc_l");
    wp::ListDefinition rooms = dw_0->definition();
    rooms.arguments = kRoomQueryArguments;
    dw_0->setDefinition(rooms);
    dw_5->setDataObject("d_cc_bmmc_l");
    dw_1->setDataObject("d_cc_cpxf_l");
    dw_3->setDataObject("d_cc_cpmx_l");
    dw_00->setDataObject("d_cc_drft");
    dw_4->setDataObject("d_xf_cpzl_l");
    dw_2->setDataObject("d_cc_ctxf_l");
    dw_0->setPresenter(presentRoomList);
    dw_1->setPresenter(presentOpenDishLines);
    dw_2->setPresenter(presentOpenOrders);
    dw_3->setPresenter(presentOrderLines);
    dw_00->setPresenter(presentRoomMap);
    // A refresh keeps the current line or order where it has moved to, and a double-click
    // serves the line that was clicked, wherever the refresh between its clicks put it.
    for (wp::DataWindow* lines : {dw_1, dw_3})
        lines->setKeyColumns({"cydh", "xh", "cpbm"});
    dw_2->setKeyColumns({"cydh"});
}

void w_cc_main::setupHandlers()
{
    auto* views = new QButtonGroup(this);
    for (wp::RadioButton* button : {rb_1, rb_2, rb_4})
        views->addButton(button);
    connect(rb_1, &QRadioButton::clicked, this, [this] { rb_1_clicked(); });
    connect(rb_2, &QRadioButton::clicked, this, [this] { rb_2_clicked(); });
    connect(rb_4, &QRadioButton::clicked, this, [this] { rb_4_clicked(); });
    ddlb_ft->setSelectionChangedHandler([this](int) { ddlb_ft_selectionchanged(); });
    ddlb_qw->setSelectionChangedHandler([this](int) { ddlb_qw_selectionchanged(); });
    ddlb_zt->setSelectionChangedHandler([this](int) { ddlb_zt_selectionchanged(); });
    sle_tm->setModifiedHandler([this] { sle_tm_modified(); });
    connect(cb_esc, &QPushButton::clicked, this, [this] { cb_esc_clicked(); });
    dw_1->setClickedHandler([this](long row, const std::string& column) { dw_1_clicked(row, column); });
    dw_1->setDoubleClickedHandler([this](long row, const std::string& column) { dw_1_doubleclicked(row, column); });
    dw_2->setClickedHandler([this](long row, const std::string& column) { dw_2_clicked(row, column); });
    dw_2->setDoubleClickedHandler([this](long row, const std::string& column) { dw_2_doubleclicked(row, column); });
    dw_3->setClickedHandler([this](long row, const std::string& column) { dw_3_clicked(row, column); });
    dw_3->setDoubleClickedHandler([this](long row, const std::string& column) { dw_3_doubleclicked(row, column); });
    dw_4->setClickedHandler([this](long row, const std::string& column) { dw_4_clicked(row, column); });
    dw_4->setDoubleClickedHandler([this](long row, const std::string& column) { dw_4_doubleclicked(row, column); });
    dw_00->setClickedHandler([this](long row, const std::string& column) { dw_00_clicked(row, column); });
    dw_00->setDoubleClickedHandler([this](long row, const std::string& column) { dw_00_doubleclicked(row, column); });
}

void w_cc_main::setupScanKeys()
{
    auto* scanKeys = new ScanKeysToField(*sle_tm, this);
    installEventFilter(scanKeys);
    for (wp::Control* control : controlArray()) {
        if (control != sle_tm)
            control->widget().installEventFilter(scanKeys);
    }
}

w_cc_main::~w_cc_main() { stopChangeWatch(); }

void w_cc_main::styleControls()
{
    const auto style = [](QWidget* widget, int points, bool bold, std::optional<long> text, std::optional<long> back) {
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(points);
        font.setBold(bold);
        widget->setFont(font);
        QPalette palette = widget->palette();
        if (text)
            palette.setColor(QPalette::WindowText, wp::qColorOf(*text));
        if (back) {
            palette.setColor(QPalette::Window, wp::qColorOf(*back));
            // A button fills with its button colour unless told to fill with the window's.
            widget->setBackgroundRole(QPalette::Window);
            widget->setAutoFillBackground(true);
        }
        widget->setPalette(palette);
    };
    constexpr long silver = 12632256;
    constexpr long navy = 8388608;
    constexpr long blue = 16711680;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, wp::qColorOf(silver));
    setPalette(palette);
    setAutoFillBackground(true);
    for (wp::StaticText* label : {st_6, st_5, st_2, st_1})
        style(label, 12, true, navy, silver);
    style(st_4, 11, false, colour::White, navy);
    style(st_3, 11, false, colour::Yellow, colour::Red);
    style(st_xx, 14, false, colour::Red, silver);
    for (wp::StaticText* label : {st_4, st_3, st_2, st_xx, st_1})
        label->setAlignment(Qt::AlignCenter);
    for (wp::RadioButton* button : {rb_4, rb_2, rb_1})
        style(button, 11, false, blue, silver);
    for (QWidget* widget : std::initializer_list<QWidget*>{ddlb_ft, ddlb_qw, ddlb_zt, cb_esc})
        style(widget, 11, false, std::nullopt, std::nullopt);
    style(sle_tm, 14, true, std::nullopt, std::nullopt);
}

void w_cc_main::open()
{
    f_resize(*this);
    is_ctbm = setupcfg::readPassWindowRestaurantCode(gs_infile);
    wp::Value setting;
    const long found = sqlca.selectInto(kCellsPerRowQuery, {}, {&setting});
    ii_twsl = cellsPerRow(found == 0 ? std::optional<wp::Value>(setting) : std::nullopt);
    for (wp::DataWindow* list : {dw_0, dw_00, dw_4, dw_3}) {
        list->setTransObject(sqlca);
        list->reset();
    }
    for (wp::DataWindow* list : {dw_1, dw_2}) {
        list->setTransObject(sqlca);
        list->retrieve();
    }
    fillAreaList();
    ii_op = 1;
    rb_1->setChecked(true);
    // The checked view's lists alone from the first paint; the first tick fills them.
    showViewLists();
    timerStart(1);
    startChangeWatch();
}

void w_cc_main::fillAreaList()
{
    ddlb_qw->addItem("");
    wp::Cursor cursor_qw = sqlca.declareCursor(kAreaQuery);
    cursor_qw.open();
    wp::Value bm;
    wp::Value mc;
    while (cursor_qw.fetch({&bm, &mc}) == 0) {
        const auto text = [](const wp::Value& v) { return v.isNull() ? OptionalText() : OptionalText(v.toText()); };
        ddlb_qw->addItem(areaItem(text(bm), text(mc)));
    }
    cursor_qw.close();
    ddlb_qw->setCurrentIndex(-1);
}

void w_cc_main::timer()
{
    timerStart(0);
    // Serving restarts the timer itself once it is done, and refreshes then.
    if (servingInHand()) {
        m_refreshWanted = true;
        return;
    }
    // A tick from the nested loop of an error box shown inside a refresh only restarts the
    // timer; a barcode being typed survives the timer's refresh.
    if (!m_refreshing)
        refresh(BarcodeField::KeepTyped);
    timerStart(30);
}

void w_cc_main::wf_dw_find()
{
    if (servingInHand()) {
        m_refreshWanted = true;
        return;
    }
    refresh(BarcodeField::Clear);
}

void w_cc_main::refresh(BarcodeField barcode)
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    // What was committed until now is read by this refresh: no news of it brings another.
    takeChangesAsSeen();
    // The dish list stays where the cook has scrolled it (to 单号 or 服务员, further down):
    // read anew, it would follow its current row back to the first line and column.
    const int across = dw_1->horizontalScrollBar()->value();
    const int down = dw_1->verticalScrollBar()->value();
    const long orders = dw_2->retrieve();
    dw_1->setFilter("");
    dw_1->filter();
    dw_1->retrieve();
    long served = 0;
    const long lines = dw_1->rowCount();
    const int zzbz = dw_1->definition().columnNumber("zzbz");
    for (long row = 1; row <= lines; ++row) {
        const auto state = dw_1->getItem(row, zzbz);
        if (state && state->toText() == "1")
            ++served;
    }
    st_xx->setText(statusText(orders, lines, served));
    dw_1->setFilter(servingFilter(ddlb_zt->text()));
    dw_1->filter();
    dw_1->horizontalScrollBar()->setValue(across);
    dw_1->verticalScrollBar()->setValue(down);
    if (ii_op == 4)
        dw_4->retrieve();
    else if (ii_op != 2)
        rebuildRoomMap();
    showViewLists();
    if (barcode == BarcodeField::Clear || !sle_tm->changedByUser() || sle_tm->text().empty()) {
        sle_tm->setText("");
        sle_tm->setFocus();
    }
    ++m_refreshCount;
    m_lastRefreshEnd = std::chrono::steady_clock::now();
    m_refreshing = false;
}

void w_cc_main::showViewLists()
{
    const bool orders = ii_op == 2;
    const bool soldOut = ii_op == 4;
    const std::pair<wp::DataWindow*, bool> lists[]
        = {{dw_00, !orders && !soldOut}, {dw_2, orders}, {dw_3, !soldOut}, {dw_4, soldOut}};
    // Hidden first, so no two lists of one place are ever shown together.
    for (const auto& [list, shown] : lists) {
        if (!shown)
            list->hide();
    }
    for (const auto& [list, shown] : lists) {
        if (shown)
            list->show();
    }
}

void w_cc_main::rebuildRoomMap()
{
    const RoomQuery query = roomQuery(is_ctbm, areaCode(ddlb_qw->text()), roomStateCode(ddlb_ft->text()));
    dw_0->setSqlSelect(query.select);
    dw_0->setTransObject(sqlca);
    dw_0->retrieve(query.arguments);
    const auto text = [](const wp::DataStore& list, long row, const char* column) {
        const auto value = list.getItem(row, column);
        return value && !value->isNull() ? OptionalText(value->toText()) : OptionalText();
    };
    std::vector<MapRoom> rooms;
    for (long row = 1; row <= dw_0->rowCount(); ++row) {
        rooms.push_back({text(*dw_0, row, "th"), text(*dw_0, row, "mc"), text(*dw_0, row, "yddw"),
            text(*dw_0, row, "ddsj"), text(*dw_0, row, "lxr"), text(*dw_0, row, "zt00")});
    }
    std::vector<MapOrder> orders;
    for (long row = 1; row <= dw_2->rowCount(); ++row) {
        orders.push_back(
            {text(*dw_2, row, "th"), text(*dw_2, row, "ctbm"), text(*dw_2, row, "jsfs"), text(*dw_2, row, "bz")});
    }
    dw_00->reset();
    for (const MapRow& mapRow : placeRooms(rooms, orders, is_ctbm, ii_twsl)) {
        long row = dw_00->find("lch = " + wp::expressionLiteral(mapRow.key), 1, dw_00->rowCount());
        if (row < 0)
            continue;
        if (row == 0)
            row = dw_00->insertRow(0);
        dw_00->setItem(row, "lch", mapRow.key);
        for (const auto& [cell, content] : mapRow.cells) {
            dw_00->setItem(row, mapColumn('f', cell), content.room);
            dw_00->setItem(row, mapColumn('m', cell), content.text);
            dw_00->setItem(row, mapColumn('z', cell), content.state ? wp::Value(*content.state) : wp::Value());
        }
    }
}

void w_cc_main::rb_1_clicked()
{
    ii_op = 1;
    wf_dw_find();
}

void w_cc_main::rb_2_clicked()
{
    ii_op = 2;
    wf_dw_find();
}

void w_cc_main::rb_4_clicked()
{
    ii_op = 4;
    wf_dw_find();
}

void w_cc_main::ddlb_ft_selectionchanged()
{
    ii_op = 1;
    rb_1->setChecked(true);
    wf_dw_find();
}

void w_cc_main::ddlb_qw_selectionchanged()
{
    ii_op = 1;
    rb_1->setChecked(true);
    wf_dw_find();
}

void w_cc_main::ddlb_zt_selectionchanged()
{
    timerStart(0);
    wf_dw_find();
    timerStart(30);
}

void w_cc_main::dw_1_clicked(long, const std::string&) { }
void w_cc_main::dw_2_clicked(long, const std::string&) { }
void w_cc_main::dw_3_doubleclicked(long, const std::string&) { }
void w_cc_main::dw_3_clicked(long, const std::string&) { }
void w_cc_main::dw_4_clicked(long, const std::string&) { }

} // namespace quillet
