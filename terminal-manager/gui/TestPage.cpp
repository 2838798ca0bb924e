#include "terminal-manager/gui/TestPage.h"

#include "platform/clock/Clock.h"
#include "terminal-manager/app/PageRules.h"
#include "terminal-manager/app/TestRecord.h"
#include "terminal-manager/gui/GbkText.h"
#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/gui/PollingControl.h"
#include "terminal-manager/gui/StatusGridWidget.h"
#include "terminal-manager/gui/TavrinApplication.h"
#include "terminal-manager/gui/TerminalTree.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrin::gui {
namespace {

const char* const kTagProperty = "tag";
const char* const kPictureProperty = "picture";
constexpr int kTestColumns = 8;
constexpr int kTestColumnWidth = 52;
// The widest text a count or rate cell holds: six-digit counts, rates such as 33.33%
// (a rate has at most two decimals and stays below 100 but for 100%).
constexpr const char* kWidestTestValue = "00.00%";

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

void setHeaderCell(StatusGridWidget& grid, int row, int column, const char* utf8)
{
    grid.setCell(row, column, gbk(utf8));
}

} // namespace

TTestPage::TTestPage(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName("tsCs");
    setupControls();
    setupLayout();
}

void TTestPage::setupControls()
{
    setupTerminalChoice();
    setupButtons();
    setupGrid();
    connect(Tv_Test, &TerminalTree::ticksChanged, this, [this] { showCount(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(Com_Test, &QComboBox::activated, this, [this] { Com_TestChange(); });
    connect(sbStartTest, &QPushButton::clicked, this, [this] { sbStartTestClick(); });
    connect(Sb_clear, &QPushButton::clicked, this, [this] { Sb_clearClick(); });
    connect(Sb_Save, &QPushButton::clicked, this, [this] { Sb_SaveClick(); });
}

void TTestPage::setupTerminalChoice()
{
    Tv_Test = new TerminalTree(m_services.table, this);
    Tv_Test->setObjectName("Tv_Test");
    Label4 = new QLabel(QStringLiteral("0"), this);
    Label4->setObjectName("Label4");
    CheckBox1 = new QCheckBox(u("全选"), this);
    CheckBox1->setObjectName("CheckBox1");
    Com_Test = new QComboBox(this);
    Com_Test->setObjectName("Com_Test");
}

void TTestPage::setupButtons()
{
    Sb_clear = new QPushButton(u("计数清零"), this);
    Sb_clear->setObjectName("Sb_clear");
    Sb_clear->setEnabled(false);
    Sb_Save = new QPushButton(u("保存记录"), this);
    Sb_Save->setObjectName("Sb_Save");
    Sb_Save->setEnabled(false);
    Edt_time = new QLineEdit(u("35"), this);
    Edt_time->setObjectName("Edt_time");
    Edt_time->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edt_time));
    Edt_time->setContextMenuPolicy(Qt::NoContextMenu);
    Edt_time->installEventFilter(this);
    sbStartTest = new QPushButton(this);
    sbStartTest->setObjectName("sbStartTest");
    // Taking no focus, a click leaves Edt_time focused: the click applies the field
    // itself, so a refused wait time shows its message once, not again on focus out.
    sbStartTest->setFocusPolicy(Qt::NoFocus);
    sbStartTest->setProperty(kTagProperty, 0);
    setPicture("STARTTEST");
}

void TTestPage::setupGrid()
{
    sgCs = new StatusGridWidget(StatusGrid::Test, kTestColumns, this);
    sgCs->setObjectName("sgCs");
    sgCs->setRowCount(3);
    const int columnWidth = std::max(kTestColumnWidth, sgCs->widthForText(QString::fromLatin1(kWidestTestValue)));
    for (int c = 0; c < kTestColumns; ++c)
        sgCs->setColumnWidth(c, columnWidth);
    // The group gives the grid room for all its columns: nothing to scroll sideways.
    sgCs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgCs->setMinimumWidth(sgCs->widthForColumns());
    sgCs->setRowHeight(0, 20);
    sgCs->setSpan(0, 0, 2, 1);
    sgCs->setSpan(0, 1, 1, 3);
    sgCs->setSpan(0, 4, 1, 4);
    setHeaderCell(*sgCs, 0, 0, "机号");
    setHeaderCell(*sgCs, 0, 1, "已发送");
    setHeaderCell(*sgCs, 0, 4, "已接收");
    const char* second[] = {"总数", "错误", "误码率", "总数", "错误", "超时", "误码率"};
    for (int c = 1; c < kTestColumns; ++c)
        setHeaderCell(*sgCs, 1, c, second[c - 1]);
}

void TTestPage::setupLayout()
{
    QGroupBox* terminals = terminalGroup(this, Tv_Test, Label4, CheckBox1, Com_Test);
    auto* top = new QHBoxLayout;
    top->addWidget(Sb_clear);
    top->addWidget(Sb_Save);
    top->addWidget(new QLabel(u("等待时间："), this));
    top->addWidget(Edt_time);
    top->addWidget(new QLabel(u("毫秒"), this));
    top->addStretch(1);
    top->addWidget(sbStartTest);
    auto* state = new QGroupBox(u("状态显示"), this);
    auto* stateLayout = new QVBoxLayout(state);
    stateLayout->addWidget(sgCs);
    auto* right = new QVBoxLayout;
    right->addLayout(top);
    right->addWidget(state, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(terminals, 1);
    layout->addLayout(right, 3);
}

bool TTestPage::eventFilter(QObject* watched, QEvent* event)
{
    // Applied on losing the focus only: Enter alone changes nothing. A box (the
    // refusal of this very field) or another window taking the activation leaves the
    // focus in the field, which gets it back: that is no leaving.
    if (watched == Edt_time && event->type() == QEvent::FocusOut) {
        Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            emit waitTimeLeft();
    }
    return QWidget::eventFilter(watched, event);
}

bool TTestPage::treeEmpty() const { return Tv_Test->isEmptyTree(); }

void TTestPage::BuildTerminalTree() { Tv_Test->buildForPort(*Com_Test); }

void TTestPage::FillStatusGrid()
{
    if (!treeEmpty())
        sgCs->fillTerminalRows(Tv_Test->nodes());
}

void TTestPage::Com_TestChange()
{
    BuildTerminalTree();
    FillStatusGrid();
    CheckBox1->setChecked(false);
    Label4->setText(QStringLiteral("0"));
}

void TTestPage::CheckBox1Click()
{
    Tv_Test->tickAll(CheckBox1->isChecked());
    showCount();
}

void TTestPage::showCount() { Label4->setText(QString::number(CountTickedTerminals(Tv_Test->nodes()))); }

void TTestPage::setPicture(const char* resource)
{
    sbStartTest->setProperty(kPictureProperty, QString::fromLatin1(resource));
    bool start = std::string_view(resource) == "STARTTEST";
    sbStartTest->setIcon(style()->standardIcon(start ? QStyle::SP_MediaPlay : QStyle::SP_MediaStop));
    sbStartTest->setText(start ? u("开始测试") : u("停止测试"));
}

void TTestPage::notice(const char* caption, const char* text)
{
    m_services.boxes.show({MessageBoxIcon::Information, gbk(caption), gbk(text)});
}

void TTestPage::sbStartTestClick()
{
    if (m_services.table.ThreadMode() == ThreadModeValue::Download) {
        notice("系统提示!", "请先停止下载");
        return;
    }
    if (m_services.applyWaitTime)
        m_services.applyWaitTime();
    int tag = sbStartTest->property(kTagProperty).toInt();
    if (tag != 0)
        stopTest();
    else if (!startTest())
        return;
    sbStartTest->setProperty(kTagProperty, 1 - tag);
}

void TTestPage::stopTest()
{
    setPicture("STARTTEST");
    m_services.table.SetThreadMode(ThreadModeValue::Polling);
    Sb_clear->setEnabled(true);
    Sb_Save->setEnabled(true);
    Com_Test->setEnabled(true);
}

bool TTestPage::startTest()
{
    TIntArr ticked = CollectTickedTerminals(Tv_Test->nodes());
    m_services.table.SetTickedTerminals(ticked);
    if (ticked.empty()) {
        notice("系统提示!", "请选中要测试的点菜机!");
        return false;
    }
    m_services.table.SetModePort(toGbk(Com_Test->currentText()));
    setPicture("STOPTEST");
    Sb_clear->setEnabled(false);
    Sb_Save->setEnabled(false);
    Com_Test->setEnabled(false);
    m_services.table.SetThreadMode(ThreadModeValue::LinkTest);
    PollingControl* thread = m_services.polling ? m_services.polling() : nullptr;
    if (thread && thread->paused())
        thread->resume();
    return true;
}

void TTestPage::Sb_clearClick()
{
    PollingControl* thread = m_services.polling ? m_services.polling() : nullptr;
    if (thread && m_services.table.ThreadMode() == ThreadModeValue::LinkTest) {
        notice("提示", "请先停止测试");
        return;
    }
    Sb_Save->setEnabled(false);
    Sb_clear->setEnabled(false);
    for (int row = 2; row < sgCs->rowCount(); ++row)
        for (int c = 1; c < kTestColumns; ++c)
            sgCs->setCell(row, c, "0");
}

void TTestPage::Sb_SaveClick()
{
    // A failure goes on to the application-wide handler with the button still enabled.
    try {
        SaveTestRecord(TestRecordFolder(), platform::clock::systemClock().localNow(), *sgCs);
    } catch (...) {
        TavrinApplication::reportException(std::current_exception());
        return;
    }
    Sb_Save->setEnabled(false);
}

} // namespace tavrin::gui
