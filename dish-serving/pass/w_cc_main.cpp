#include "dish-serving/pass/w_cc_main.h"

#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/DropDownListBox.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QButtonGroup>

namespace quillet {

w_cc_main::w_cc_main()
    : wp::Window("w_cc_main", {0, 0, 3657, 2400})
{
    setTitle("Quillet");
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
    setupRowHighlights();
}

w_cc_main::~w_cc_main() = default;

void w_cc_main::open()
{
    ii_op = 1;
    rb_1->setChecked(true);
    timerStart(1);
}

void w_cc_main::timer()
{
    timerStart(0);
    wf_dw_find();
    timerStart(30);
}

void w_cc_main::wf_dw_find()
{
    sle_tm->setText("");
    sle_tm->setFocus();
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
