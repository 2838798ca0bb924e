#include "terminal-manager/gui/SettingsPage.h"

#include "terminal-manager/app/DesktopHelpers.h"
#include "terminal-manager/app/SettingsFieldRules.h"
#include "terminal-manager/gui/GbkText.h"
#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/gui/TavrinApplication.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/settings/SettingsPageRules.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavrin::gui {
namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

const QRegularExpression& digitsOnly()
{
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    return digits;
}

std::size_t stateColumn(GridTarget target)
{
    return target == GridTarget::Stations ? static_cast<std::size_t>(StationColumn::State)
                                          : static_cast<std::size_t>(TerminalColumn::Usable);
}

// The editors of a grid's cells: digits only in the number column (the first), a
// pick list where the column has one, and each field no longer than its size.
class GridEditors final : public QStyledItemDelegate {
public:
    GridEditors(const std::size_t* sizes, int choiceColumn, std::function<QStringList()> choices, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_sizes(sizes)
        , m_choiceColumn(choiceColumn)
        , m_choices(std::move(choices))
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        int size = static_cast<int>(m_sizes[index.column()]);
        if (index.column() == m_choiceColumn) {
            auto* box = new QComboBox(parent);
            box->setEditable(true);
            box->addItems(m_choices());
            box->setMaxVisibleItems(8);
            box->lineEdit()->setMaxLength(size);
            return box;
        }
        auto* edit = new QLineEdit(parent);
        edit->setMaxLength(size);
        if (index.column() == 0)
            edit->setValidator(new QRegularExpressionValidator(digitsOnly(), edit));
        return edit;
    }

private:
    const std::size_t* m_sizes;
    int m_choiceColumn;
    std::function<QStringList()> m_choices;
};

QStringList toList(const std::vector<std::string>& values)
{
    QStringList list;
    for (const std::string& value : values)
        list << fromGbk(value);
    return list;
}

} // namespace

TSettingsPage::TSettingsPage(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("tsCssz"));
    if (m_services.grids)
        m_grids = std::make_unique<SettingsGrids>(*m_services.grids, m_services.computerName);
    setupOptions();
    setupGrids();
    setupMenu();
    setupLayout();
    m_focusWatch = connect(
        qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { focusChanged(old, now); });
}

// The focus moves and open editors are posted while the children go, after the
// grids' rows are gone: nothing of that reaches the page any more.
TSettingsPage::~TSettingsPage()
{
    disconnect(m_focusWatch);
    DG_JZ->disconnect(this);
    DG_Dcj->disconnect(this);
}

void TSettingsPage::setupOptions()
{
    ckAutoRun = new QCheckBox(u(" 启动时自动运行Tavrinet"), this);
    ckAutoRun->setObjectName(QStringLiteral("ckAutoRun"));
    connect(ckAutoRun, &QCheckBox::clicked, this, [this] { ckAutoRunClick(); });

    GroupBox20 = new QGroupBox(this);
    GroupBox20->setObjectName(QStringLiteral("GroupBox20"));
    Edt_OverTime = new QLineEdit(GroupBox20);
    Edt_OverTime->setObjectName(QStringLiteral("Edt_OverTime"));
    Edt_OverTime->setMaxLength(3);
    Edt_OverTime->setValidator(new QRegularExpressionValidator(digitsOnly(), Edt_OverTime));
    setupPrintOptions();
    SpeedButton4 = new QPushButton(u("设置打印机"), GroupBox20);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    connect(SpeedButton4, &QPushButton::clicked, this, [this] { SpeedButton4Click(); });
    setupTerminalFields();
}

void TSettingsPage::setupPrintOptions()
{
    auto box = [this](const char* name, const char* caption) {
        auto* check = new QCheckBox(u(caption), GroupBox20);
        check->setObjectName(QString::fromLatin1(name));
        return check;
    };
    Chk_Dcqd = box("Chk_Dcqd", "点菜后打印点菜单");
    Chk_TCd = box("Chk_TCd", "退菜后打印退菜单");
    Chk_HTD = box("Chk_HTD", "换台后打印换台单");
    Chk_BTD = box("Chk_BTD", "并台后打印并台单");
    // The checkout boxes are kept, hidden: the terminals' checkout is not offered.
    Chk_JZD = box("Chk_JZD", "打印结帐单");
    ChK_XFQD = box("ChK_XFQD", "打印消费清单");
    Chk_CheckOut = box("Chk_CheckOut", "实际执行结帐操作");
    ChK_CXXFZD = box("ChK_CXXFZD", "查询消费帐单");
    m_checkoutLabel = new QLabel(u("点菜机结帐功能的实际意义："), GroupBox20);
    for (QWidget* hidden :
        std::initializer_list<QWidget*>{Chk_JZD, ChK_XFQD, Chk_CheckOut, ChK_CXXFZD, m_checkoutLabel})
        hidden->hide();
    connect(Chk_CheckOut, &QCheckBox::clicked, this, [this] { Chk_CheckOutClick(); });
    connect(ChK_CXXFZD, &QCheckBox::clicked, this, [this] { ChK_CXXFZDClick(); });
}

void TSettingsPage::setupTerminalFields()
{
    auto terminalField = [this](const char* name) {
        auto* field = new QLineEdit(
            QString::fromLatin1(kDefaultTerminalNumber.data(), static_cast<qsizetype>(kDefaultTerminalNumber.size())),
            GroupBox20);
        field->setObjectName(QString::fromLatin1(name));
        field->setValidator(new QRegularExpressionValidator(digitsOnly(), field));
        field->installEventFilter(this);
        return field;
    };
    Edt_lb = terminalField("Edt_lb");
    Edt_Qz = terminalField("Edt_Qz");
}

QTableWidget* TSettingsPage::makeGrid(const char* name, const std::vector<std::pair<const char*, int>>& columns)
{
    auto* grid = new QTableWidget(0, static_cast<int>(columns.size()), this);
    grid->setObjectName(QString::fromLatin1(name));
    QStringList titles;
    for (const auto& column : columns)
        titles << u(column.first);
    grid->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        grid->setColumnWidth(c, columns[static_cast<std::size_t>(c)].second);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->viewport()->installEventFilter(this);
    return grid;
}

void TSettingsPage::setupGrids()
{
    DG_JZ = makeGrid("DG_JZ", {{"编号", 31}, {"基站名称", 65}, {"使用计算机", 75}, {"串口", 52}, {"状态", 40}});
    DG_JZ->setItemDelegate(new GridEditors(
        kStationFieldSizes, static_cast<int>(StationColumn::Port), [] { return toList(StationPortChoices()); }, DG_JZ));
    DG_Dcj = makeGrid("DG_Dcj", {{"编号", 33}, {"出厂号", 80}, {"基站编号", 78}, {"可用状态", 50}});
    DG_Dcj->setItemDelegate(new GridEditors(
        kTerminalFieldSizes, static_cast<int>(TerminalColumn::Station),
        [this] { return m_grids ? toList(m_grids->stationChoices()) : QStringList(); }, DG_Dcj));
    for (GridTarget target : {GridTarget::Stations, GridTarget::Terminals}) {
        QTableWidget* grid = gridOf(target);
        connect(grid, &QTableWidget::itemChanged, this, [this, target](QTableWidgetItem* item) {
            if (!m_drawing)
                cellEdited(target, item->row(), item->column());
        });
        connect(grid, &QTableWidget::currentCellChanged, this, [this, target](int row, int, int previousRow, int) {
            if (!m_drawing && !m_committing && row != previousRow)
                rowLeft(target, previousRow);
        });
        connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& at) { PopupMenu1->popup(grid->viewport()->mapToGlobal(at)); });
    }
}

void TSettingsPage::setupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    pmAdd = PopupMenu1->addAction(u("增加(&A)"));
    pmAdd->setObjectName(QStringLiteral("pmAdd"));
    pmDel = PopupMenu1->addAction(u("删除(&D)"));
    pmDel->setObjectName(QStringLiteral("pmDel"));
    B1 = PopupMenu1->addAction(u("保存(&B)"));
    B1->setObjectName(QStringLiteral("B1"));
    connect(pmAdd, &QAction::triggered, this, [this] { pmAddClick(); });
    connect(pmDel, &QAction::triggered, this, [this] { pmDelClick(); });
    connect(B1, &QAction::triggered, this, [this] { B1Click(); });
}

void TSettingsPage::setupLayout()
{
    layOutGroupBox20();
    auto* terminals = new QGroupBox(u("无线点菜机"), this);
    auto* terminalLayout = new QVBoxLayout(terminals);
    terminalLayout->addWidget(DG_Dcj);

    auto* columns = new QHBoxLayout;
    columns->addWidget(GroupBox20, 3);
    columns->addWidget(terminals, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ckAutoRun);
    layout->addLayout(columns, 1);
}

void TSettingsPage::layOutGroupBox20()
{
    auto* idle = new QHBoxLayout;
    idle->addWidget(new QLabel(u("在"), GroupBox20));
    idle->addWidget(Edt_OverTime);
    idle->addWidget(new QLabel(u("分钟内不执行任何操作需重新登录"), GroupBox20));
    idle->addStretch(1);

    auto* print = new QGroupBox(u("打印参数"), GroupBox20);
    auto* printLayout = new QVBoxLayout(print);
    for (QWidget* widget : std::initializer_list<QWidget*>{Chk_Dcqd, Chk_TCd, Chk_HTD, Chk_BTD, m_checkoutLabel,
             Chk_JZD, ChK_XFQD, Chk_CheckOut, ChK_CXXFZD, SpeedButton4})
        printLayout->addWidget(widget);
    QGroupBox* messages = setupMessageGroup();

    auto* stations = new QGroupBox(u("无线基站"), GroupBox20);
    auto* stationLayout = new QVBoxLayout(stations);
    stationLayout->addWidget(DG_JZ);

    auto* group = new QVBoxLayout(GroupBox20);
    group->addLayout(idle);
    auto* middle = new QHBoxLayout;
    middle->addWidget(print);
    middle->addWidget(messages, 1);
    group->addLayout(middle);
    group->addWidget(stations, 1);
}

QGroupBox* TSettingsPage::setupMessageGroup()
{
    auto* messages = new QGroupBox(u("短信参数"), GroupBox20);
    auto* messageLayout = new QHBoxLayout(messages);
    messageLayout->addWidget(new QLabel(u("领班机号:"), messages));
    messageLayout->addWidget(Edt_lb);
    messageLayout->addWidget(new QLabel(u("求助机号:"), messages));
    messageLayout->addWidget(Edt_Qz);
    return messages;
}

QTableWidget* TSettingsPage::gridOf(GridTarget target) const { return target == GridTarget::Stations ? DG_JZ : DG_Dcj; }

void TSettingsPage::notice(const std::string& caption, const std::string& text)
{
    m_services.boxes.show({MessageBoxIcon::Information, caption.empty() ? std::string("Tavrin") : caption, text});
}

void TSettingsPage::PControlChange()
{
    if (m_grids) {
        m_grids->Open();
        drawGrid(GridTarget::Stations);
        drawGrid(GridTarget::Terminals);
    }
    const TerminalSettings& values = m_services.settings;
    Chk_Dcqd->setChecked(values.printOrderTicket);
    Chk_TCd->setChecked(values.printReturnTicket);
    Chk_HTD->setChecked(values.printTableChangeTicket);
    Chk_BTD->setChecked(values.printTableMergeTicket);
    showBoxes(CheckoutBoxesOf(values));
    Edt_lb->setText(fromGbk(values.captainTerminal));
    Edt_Qz->setText(fromGbk(values.helpTerminal));
    Edt_OverTime->setText(QString::number(values.idleTimeoutMs / 60000.0));
}

void TSettingsPage::PageLeft()
{
    if (!m_grids)
        return;
    m_grids->Close();
    drawGrid(GridTarget::Stations);
    drawGrid(GridTarget::Terminals);
}

void TSettingsPage::showBoxes(const CheckoutBoxes& boxes)
{
    Chk_CheckOut->setChecked(boxes.checkOut);
    ChK_CXXFZD->setChecked(boxes.queryBill);
    Chk_JZD->setChecked(boxes.bill);
    Chk_JZD->setEnabled(boxes.billEnabled);
    ChK_XFQD->setChecked(boxes.consumptionList);
    ChK_XFQD->setEnabled(boxes.consumptionListEnabled);
}

CheckoutBoxes TSettingsPage::boxesShown() const
{
    return CheckoutBoxes{Chk_CheckOut->isChecked(), ChK_CXXFZD->isChecked(), Chk_JZD->isChecked(), Chk_JZD->isEnabled(),
        ChK_XFQD->isChecked(), ChK_XFQD->isEnabled()};
}

void TSettingsPage::Chk_CheckOutClick() { showBoxes(tavrin::Chk_CheckOutClick(boxesShown())); }

void TSettingsPage::ChK_CXXFZDClick() { showBoxes(tavrin::ChK_CXXFZDClick(boxesShown())); }

void TSettingsPage::ckAutoRunClick()
{
    bool on = ckAutoRun->isChecked();
    if (m_services.autoRun) {
        m_services.autoRun(on);
        return;
    }
    // The entry starts the program without the host's window handle, so a start at
    // log-on ends at once; it is kept as the option always worked.
    if (on)
        SetAutoRun("Tavrin", programPath());
    else
        RemoveAutoRun("Tavrin");
}

void TSettingsPage::Edt_lbExit(QLineEdit* field)
{
    TerminalNumberCheck check = checkTerminalNumberField(toGbk(field->text()));
    if (check.accepted)
        return;
    if (check.notice)
        notice(check.notice->caption, check.notice->text);
    if (check.replacement)
        field->setText(fromGbk(*check.replacement));
    field->setFocus();
}

void TSettingsPage::GroupBox20Exit()
{
    TerminalSettings shown = m_services.settings;
    shown.printOrderTicket = Chk_Dcqd->isChecked();
    shown.performCheckout = Chk_CheckOut->isChecked();
    shown.printBill = Chk_JZD->isChecked();
    shown.printConsumptionList = ChK_XFQD->isChecked();
    shown.printReturnTicket = Chk_TCd->isChecked();
    shown.printTableChangeTicket = Chk_HTD->isChecked();
    shown.printTableMergeTicket = Chk_BTD->isChecked();
    shown.captainTerminal = toGbk(Edt_lb->text());
    shown.helpTerminal = toGbk(Edt_Qz->text());
    try {
        SaveSettings(m_services.settingsPath, shown, toGbk(Edt_OverTime->text()));
        LoadSettings(m_services.settingsPath, m_services.settings);
    } catch (...) {
        TavrinApplication::reportException(std::current_exception());
        return;
    }
    if (m_services.settingsReloaded)
        m_services.settingsReloaded();
}

void TSettingsPage::SpeedButton4Click()
{
    std::vector<std::string> printers;
    if (m_services.printerNames)
        printers = m_services.printerNames();
    else
        GetPrinterNames(printers);
    if (printers.empty()) {
        notice(gbk("提示"), gbk("你的计算机没有安装打印机,不能设置!"));
        return;
    }
    Categories categories = m_grids ? m_grids->TableCategories() : Categories{};
    if (m_services.printerDialog)
        m_services.printerDialog(printers, categories);
}

void TSettingsPage::focusChanged(QWidget* old, QWidget* now)
{
    // Leaving the group is a focus that moves from inside it to outside it.
    if (old && GroupBox20->isAncestorOf(old) && !(now && GroupBox20->isAncestorOf(now)))
        GroupBox20Exit();
}

bool TSettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Edt_lb || watched == Edt_Qz) && event->type() == QEvent::FocusOut)
        Edt_lbExit(static_cast<QLineEdit*>(watched));
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == DG_JZ->viewport())
            m_target = GridTarget::Stations;
        else if (watched == DG_Dcj->viewport())
            m_target = GridTarget::Terminals;
    }
    return QWidget::eventFilter(watched, event);
}

void TSettingsPage::drawGrid(GridTarget target)
{
    QTableWidget* grid = gridOf(target);
    m_drawing = true;
    int rows = m_grids ? m_grids->rowCount(target) : 0;
    grid->setRowCount(rows);
    m_drawing = false;
    for (int row = 0; row < rows; ++row)
        drawRow(target, row);
}

void TSettingsPage::drawRow(GridTarget target, int row)
{
    QTableWidget* grid = gridOf(target);
    const GridValues values = m_grids->values(target, row);
    m_drawing = true;
    for (std::size_t column = 0; column < values.size(); ++column) {
        QTableWidgetItem* item = grid->item(row, static_cast<int>(column));
        if (!item) {
            item = new QTableWidgetItem;
            grid->setItem(row, static_cast<int>(column), item);
        }
        if (column == stateColumn(target)) {
            // '1' shows as a tick; a click ticks or unticks it.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(values[column] == "1" ? Qt::Checked : Qt::Unchecked);
        } else {
            item->setText(fromGbk(values[column]));
        }
    }
    m_drawing = false;
}

void TSettingsPage::cellEdited(GridTarget target, int row, int column)
{
    if (!m_grids || row < 0 || row >= m_grids->rowCount(target))
        return;
    QTableWidgetItem* item = gridOf(target)->item(row, column);
    std::string text = static_cast<std::size_t>(column) == stateColumn(target)
        ? std::string(item->checkState() == Qt::Checked ? "1" : "0")
        : toGbk(item->text());
    std::optional<FieldNotice> refused = target == GridTarget::Stations
        ? m_grids->EditStation(row, static_cast<StationColumn>(column), text)
        : m_grids->EditTerminal(row, static_cast<TerminalColumn>(column), text);
    drawRow(target, row);
    if (refused)
        notice(refused->caption, refused->text);
}

void TSettingsPage::rowLeft(GridTarget target, int previousRow)
{
    if (m_grids && m_grids->LeaveRow(target, previousRow)) {
        QTableWidget* grid = gridOf(target);
        m_drawing = true;
        grid->removeRow(previousRow);
        m_drawing = false;
    }
}

void TSettingsPage::commitEdit(QTableWidget* grid)
{
    // Moving the current cell away posts an edit in progress, as leaving the row did.
    QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return;
    m_committing = true;
    grid->setCurrentIndex(QModelIndex());
    grid->setCurrentIndex(current);
    m_committing = false;
}

void TSettingsPage::pmAddClick()
{
    if (!m_grids)
        return;
    QTableWidget* grid = gridOf(m_target);
    commitEdit(grid);
    SettingsGrids::AppendResult result = m_grids->AppendGridRow(m_target);
    drawGrid(m_target);
    if (result.notice) {
        notice(result.notice->caption, result.notice->text);
        return;
    }
    if (result.currentRow >= 0) {
        m_drawing = true;
        grid->setCurrentCell(result.currentRow, 0);
        m_drawing = false;
    }
}

void TSettingsPage::pmDelClick()
{
    if (!m_grids)
        return;
    QTableWidget* grid = gridOf(m_target);
    commitEdit(grid);
    int row = grid->currentRow();
    if (row < 0 || row >= m_grids->rowCount(m_target))
        return;
    m_grids->DeleteGridRow(m_target, row);
    drawGrid(m_target);
}

void TSettingsPage::B1Click()
{
    if (!m_grids)
        return;
    QTableWidget* grid = gridOf(m_target);
    commitEdit(grid);
    int row = grid->currentRow();
    int column = std::max(grid->currentColumn(), 0);
    std::optional<FieldNotice> refused = m_grids->B1Click(m_target);
    drawGrid(GridTarget::Stations);
    drawGrid(GridTarget::Terminals);
    if (row >= 0 && grid->rowCount() > 0) {
        m_drawing = true;
        grid->setCurrentCell(std::min(row, grid->rowCount() - 1), column);
        m_drawing = false;
    }
    if (refused)
        notice(refused->caption, refused->text);
}

} // namespace tavrin::gui
