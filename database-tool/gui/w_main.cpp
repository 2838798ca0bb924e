#include "database-tool/gui/w_main.h"

#include "database-tool/core/Kernel32.h"
#include "database-tool/core/ToolRules.h"

#include "dish-serving/setup-cfg/SetupCfg.h"
#include "dish-serving/setup-cfg/SetupCfgReaders.h"

#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/Colours.h"
#include "window-platform/gui/Environment.h"

#include <QFont>
#include <QPalette>

namespace ormsby {

std::string gs_title;

namespace {

constexpr long kBackground = 15780518;
constexpr long kNavy = 8388608;
constexpr long kBlue = 16711680;
constexpr long kRed = 255;
constexpr long kWhite = 16777215;
constexpr int kWidth = 2670;
constexpr int kHeight = 1424;

struct Look {
    const char* family;
    int points;
    bool bold = false;
    long colour = -1; // -1: the system's window text
    Qt::Alignment alignment = {};
};

void applyLook(QWidget& widget, const Look& look)
{
    QFont font(QString::fromUtf8(look.family), look.points, look.bold ? QFont::Bold : QFont::Normal);
    widget.setFont(font);
    if (look.colour >= 0) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::WindowText, wp::qColorOf(look.colour));
        palette.setColor(QPalette::ButtonText, wp::qColorOf(look.colour));
        palette.setColor(QPalette::Text, wp::qColorOf(look.colour));
        widget.setPalette(palette);
    }
    if (auto* label = qobject_cast<QLabel*>(&widget); label && look.alignment)
        label->setAlignment(look.alignment | Qt::AlignVCenter);
}

// A drop-down list's design height includes its dropped list; the closed box keeps a
// one-line height.
void oneLineHigh(wp::DropDownListBox& list)
{
    list.setMaximumHeight(list.sizeHint().height());
    list.setGeometryUnits(list.geometryUnits());
}

} // namespace

w_main::w_main(platform::clock::Clock& clock)
    : wp::Window("w_main", {0, 0, kWidth, kHeight})
    , m_clock(clock)
{
    setupControls();
    setupAppearance();
    setupHandlers();
}

void w_main::setupControls()
{
    using wp::CommandButton;
    using wp::SingleLineEdit;
    using wp::StaticText;
    using Sorting = wp::DropDownListBox::Sorting;
    rb_1 = new wp::RadioButton(this, "rb_1", {2258, 528, 283, 76}, 150, "分离");
    cb_database = new CommandButton(this, "cb_database", {1563, 1168, 462, 108}, 110, "附加数据库");
    lb_dir = new wp::ListBox(this, "lb_dir", {2286, 56, 279, 176}, 80);
    cb_file = new CommandButton(this, "cb_file", {1893, 720, 663, 108}, 70, "查找数据库文件");
    cb_restore = new CommandButton(this, "cb_restore", {1097, 1168, 462, 108}, 120, "数据库恢复");
    cb_backup = new CommandButton(this, "cb_backup", {631, 1168, 462, 108}, 140, "备份数据库");
    st_13 = new StaticText(this, "st_13", {1413, 744, 439, 76}, "存放位置:");
    cb_quit = new CommandButton(this, "cb_quit", {2030, 1168, 462, 108}, 100, "退出");
    cb_connect = new CommandButton(this, "cb_connect", {165, 1168, 462, 108}, 130, "连接服务器");
    ddlb_dbs = new wp::DropDownListBox(this, "ddlb_dbs", {1883, 272, 667, 764}, 60, Sorting::Sorted);
    ddlb_dbms = new wp::DropDownListBox(this, "ddlb_dbms", {517, 272, 1330, 680}, 90);
    st_1 = new StaticText(this, "st_1", {59, 744, 439, 76}, "数据库名称:");
    sle_database = new SingleLineEdit(this, "sle_database", {517, 732, 727, 92}, 30);
    sle_datafile = new SingleLineEdit(this, "sle_datafile", {517, 852, 2034, 92}, 40);
    sle_logfile = new SingleLineEdit(this, "sle_logfile", {517, 972, 2034, 92}, 50);
    st_2 = new StaticText(this, "st_2", {59, 864, 439, 76}, "数据文件:");
    st_3 = new StaticText(this, "st_3", {59, 984, 439, 76}, "日志文件:");
    st_5 = new StaticText(this, "st_5", {512, 60, 1609, 136}, "数据库系统维护");
    st_6 = new StaticText(this, "st_6", {73, 300, 425, 76}, "数据库类型:");
    st_7 = new StaticText(this, "st_7", {73, 412, 425, 76}, "服务器名称:");
    sle_servername = new SingleLineEdit(this, "sle_servername", {517, 400, 2025, 92}, 10);
    st_8 = new StaticText(this, "st_8", {73, 528, 425, 76}, "密码:");
    sle_code = new SingleLineEdit(this, "sle_code", {517, 516, 727, 92}, 20, SingleLineEdit::Style::Password);
    gb_1 = new wp::GroupBox(this, "gb_1", {402, 8, 1856, 208}, "");
    gb_2 = new wp::GroupBox(this, "gb_2", {37, 220, 2555, 436}, "");
    gb_3 = new wp::GroupBox(this, "gb_3", {41, 664, 2555, 452}, "");
    // The frames lie behind what they frame.
    for (wp::GroupBox* box : {gb_1, gb_2, gb_3})
        box->lower();

    for (const char* item : {"MSS Microsoft SQL Server 6.x", "", ""})
        ddlb_dbms->addItem(item);
    // The type list shows its one type and is disabled for the window's life, so nobody
    // types into it; a list kept non-editable also keeps an edit of its own out of the
    // tab chain.
    ddlb_dbms->setEnabled(false);
    oneLineHigh(*ddlb_dbs);
    oneLineHigh(*ddlb_dbms);
    lb_dir->setVisible(false);
    for (StaticText* text : {st_13, st_1, st_2, st_3, st_5, st_6, st_7, st_8})
        text->setEnabled(false);
}

void w_main::setupAppearance()
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, wp::qColorOf(kBackground));
    setPalette(palette);
    setAutoFillBackground(true);

    const Look button{"Arial", 11};
    for (wp::CommandButton* b : {cb_database, cb_file, cb_restore, cb_backup, cb_quit, cb_connect})
        applyLook(*b, button);
    applyLook(*rb_1, {"Arial", 12, false, kBlue});
    applyLook(*lb_dir, {"Arial", 11});
    const Look field{"Arial", 11, true};
    for (QWidget* w : std::initializer_list<QWidget*>{
             ddlb_dbs, ddlb_dbms, sle_database, sle_datafile, sle_logfile, sle_servername, sle_code})
        applyLook(*w, field);
    QPalette white = ddlb_dbms->palette();
    white.setColor(QPalette::Base, wp::qColorOf(kWhite));
    ddlb_dbms->setPalette(white);
    const Qt::Alignment right = Qt::AlignRight;
    applyLook(*st_13, {"Arial", 12, false, kNavy, right});
    applyLook(*st_1, {"Arial", 12, false, kRed, right});
    applyLook(*st_8, {"Arial", 12, false, kRed, right});
    for (wp::StaticText* text : {st_2, st_3, st_6, st_7})
        applyLook(*text, {"Arial", 12, false, kNavy, right});
    applyLook(*st_5, {"宋体", 22, true, kRed, Qt::AlignHCenter});
    applyLook(*gb_1, {"宋体", 8, false, kRed});
    applyLook(*gb_2, {"宋体", 8, false, kNavy});
    applyLook(*gb_3, {"宋体", 8, false, kNavy});
}

void w_main::setupHandlers()
{
    connect(cb_connect, &QPushButton::clicked, this, [this] { cb_connect_clicked(); });
    connect(cb_file, &QPushButton::clicked, this, [this] { cb_file_clicked(); });
    connect(cb_database, &QPushButton::clicked, this, [this] { cb_database_clicked(); });
    connect(cb_backup, &QPushButton::clicked, this, [this] { cb_backup_clicked(); });
    connect(cb_restore, &QPushButton::clicked, this, [this] { cb_restore_clicked(); });
    connect(cb_quit, &QPushButton::clicked, this, [this] { cb_quit_clicked(); });
    connect(rb_1, &QRadioButton::clicked, this, [this] { rb_1_clicked(); });
    ddlb_dbs->setSelectionChangedHandler([this](int index) { ddlb_dbs_selectionchanged(index); });
}

void w_main::open()
{
    gs_title = quillet::setupcfg::readCompanyName(std::string(quillet::kSetupFileName));
    setTitle(windowTitleFor(gs_title));
    std::string computerName = wp::space(30);
    long size = 30;
    GetComputerNameA(computerName, size);

    // Centred in the room its inside has: the screen, or under a window manager the work
    // area less the window's frame, so the frame is centred and the title bar on the screen.
    if (const std::optional<wp::PixelRect> area = wp::clientArea(*this)) {
        const wp::UnitRect room = wp::unitsOf(*area);
        moveUnits(room.x + centredPosition(room.width, kWidth), room.y + centredPosition(room.height, kHeight));
    }

    if (!computerName.empty())
        computerName = quillet::setupcfg::localServerName(computerName);
    sle_servername->setText(computerName);
    ddlb_dbms->setText(kDbmsName);
    ddlb_dbs->setText("");
    sle_code->setText("");
    ii_cnt = 0;
    is_database.clear();
    for (QWidget* w :
        std::initializer_list<QWidget*>{sle_database, sle_datafile, sle_logfile, cb_database, cb_backup, cb_restore})
        w->setEnabled(false);
    cb_connect->setEnabled(true);
    // Asks for the focus on the type, which is disabled: the first control in tab order
    // (the server name) keeps it.
    ddlb_dbms->setFocus();
}

void w_main::closing()
{
    tr_nowbase.disconnect();
    tr_sql.disconnect();
}

} // namespace ormsby
