#include "terminal-manager/gui/DownloadPage.h"

#include "terminal-manager/app/PageRules.h"
#include "terminal-manager/gui/GbkText.h"
#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/gui/StatusGridWidget.h"
#include "terminal-manager/gui/TerminalTree.h"
#include "terminal-manager/gui/TestPage.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/polling/DownloadRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace tavrin::gui {
namespace {

const char* const kTagProperty = "tag";

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

struct CategoryBox {
    const char* name;
    const char* caption;
    int tag;
};

constexpr CategoryBox kCategoryBoxes[] = {
    {"cbCp", "菜品", 502},
    {"cbCplb", "菜品类别", 503},
    {"CheckBox4", "包房名称", 504},
    {"cbCptc", "菜品套餐", 505},
    {"CheckBox3", "推荐菜品", 507},
    {"cbCustomerRequest", "客户要求", 509},
    {"cbTcly", "退菜理由", 510},
    {"cbShortMessage", "短信息编码", 511},
};

// The state cell's colour needs the download's marks, copied from the table.
DownloadRowState rowState(const TerminalTable& table, const StatusGridWidget& grid, int row)
{
    DownloadRowState state;
    state.downloadRunning = table.DownloadRunning() == 1;
    if (!state.downloadRunning)
        return state;
    std::string number = grid.cell(row, 0).value_or("");
    if (std::optional<std::uint8_t> terminal = TryTerminalNumber(number))
        state.terminal = *terminal;
    TerminalTable::DownloadMarks marks = table.CopyDownloadMarks();
    state.ticked = std::move(marks.ticked);
    state.good = std::move(marks.good);
    return state;
}

} // namespace

TDownloadPage::TDownloadPage(TerminalTable& table, MessageBoxService& boxes, QWidget* parent)
    : QWidget(parent)
    , m_table(table)
    , m_boxes(boxes)
{
    setObjectName("tsUnload");
    setupCategories();
    setupControls();
    setupLayout();
}

void TDownloadPage::setupCategories()
{
    for (const CategoryBox& box : kCategoryBoxes) {
        auto* check = new QCheckBox(u(box.caption), this);
        check->setObjectName(box.name);
        check->setProperty(kTagProperty, box.tag);
        m_categories.push_back(check);
    }
}

void TDownloadPage::setupControls()
{
    Tv_Down = new TerminalTree(m_table, this);
    Tv_Down->setObjectName("Tv_Down");
    lblCp = new QLabel(QStringLiteral("0"), this);
    lblCp->setObjectName("lblCp");
    cbXc = new QCheckBox(u("全选"), this);
    cbXc->setObjectName("cbXc");
    Com_Down = new QComboBox(this);
    Com_Down->setObjectName("Com_Down");
    sgSendCpSys = new StatusGridWidget(StatusGrid::Download, 2, this);
    sgSendCpSys->setObjectName("sgSendCpSys");
    sgSendCpSys->setRowCount(2);
    sgSendCpSys->setColumnWidth(0, 52);
    sgSendCpSys->setColumnWidth(1, 360);
    sgSendCpSys->setCell(0, 0, gbk("机 号"));
    sgSendCpSys->setCell(0, 1, gbk("下 传 情 况"));
    sgSendCpSys->setColourRule([&table = m_table, grid = sgSendCpSys](int row, int column) {
        return GridCellColour(StatusGrid::Download, row, column, rowState(table, *grid, row));
    });
    bbtnXc = new QPushButton(u("开始\n下传"), this);
    bbtnXc->setObjectName("bbtnXc");
    bbtnXc->setProperty(kTagProperty, 0);

    connect(Tv_Down, &TerminalTree::ticksChanged, this, [this] { showCount(); });
    connect(cbXc, &QCheckBox::clicked, this, [this] { cbXcClick(); });
    connect(Com_Down, &QComboBox::activated, this, [this] { Com_DownChange(); });
    connect(bbtnXc, &QPushButton::clicked, this, [this] { bbtnXcClick(); });
}

void TDownloadPage::setupLayout()
{
    auto* content = new QGroupBox(u("下传内容"), this);
    auto* boxes = new QGridLayout(content);
    for (std::size_t i = 0; i < m_categories.size(); ++i)
        boxes->addWidget(m_categories[i], static_cast<int>(i / 4), static_cast<int>(i % 4));

    QGroupBox* terminals = terminalGroup(this, Tv_Down, lblCp, cbXc, Com_Down);

    auto* state = new QGroupBox(u("状态显示"), this);
    auto* stateLayout = new QVBoxLayout(state);
    stateLayout->addWidget(sgSendCpSys);
    auto* right = new QVBoxLayout;
    right->addWidget(content);
    right->addWidget(state, 1);
    right->addWidget(bbtnXc, 0, Qt::AlignRight);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(terminals, 1);
    layout->addLayout(right, 3);
}

bool TDownloadPage::treeEmpty() const { return Tv_Down->isEmptyTree(); }

void TDownloadPage::BuildTerminalTree() { Tv_Down->buildForPort(*Com_Down); }

void TDownloadPage::FillStatusGrid()
{
    if (!treeEmpty())
        sgSendCpSys->fillTerminalRows(Tv_Down->nodes());
}

void TDownloadPage::Com_DownChange()
{
    BuildTerminalTree();
    FillStatusGrid();
    cbXc->setChecked(false);
    lblCp->setText(QStringLiteral("0"));
}

void TDownloadPage::cbXcClick()
{
    Tv_Down->tickAll(cbXc->isChecked());
    showCount();
}

void TDownloadPage::showCount() { lblCp->setText(QString::number(CountTickedTerminals(Tv_Down->nodes()))); }

void TDownloadPage::notice(const char* text)
{
    m_boxes.show({MessageBoxIcon::Information, gbk("系统提示!"), gbk(text)});
}

std::vector<int> TDownloadPage::tickedTags() const
{
    std::vector<int> tags;
    for (const QCheckBox* box : m_categories)
        if (box->isChecked())
            tags.push_back(box->property(kTagProperty).toInt());
    return tags;
}

void TDownloadPage::bbtnXcClick()
{
    if (m_table.ThreadMode() == ThreadModeValue::LinkTest) {
        notice("请先停止测试!");
        return;
    }
    if (bbtnXc->property(kTagProperty).toInt() != 0) {
        // The download sees it at its next step; the thread resets the button.
        m_table.SetDownloadRunning(0);
        return;
    }
    TIntArr ticked = CollectTickedTerminals(Tv_Down->nodes());
    m_table.SetTickedTerminals(ticked);
    if (ticked.empty()) {
        notice("请选中要接收的点菜机!");
        return;
    }
    std::vector<bool> categories = CategoriesOfTags(tickedTags());
    m_table.SetDownloadCategories(categories);
    if (std::find(categories.begin(), categories.end(), true) == categories.end()) {
        notice("请选中需要下载的内容!");
        return;
    }
    startDownload();
}

void TDownloadPage::startDownload()
{
    for (int row = 1; row < sgSendCpSys->rowCount(); ++row)
        sgSendCpSys->setCell(row, 1, "");
    bbtnXc->setProperty(kTagProperty, 1);
    bbtnXc->setText(u("停止\n下传"));
    Com_Down->setEnabled(false);
    m_table.SetDownloadRunning(1);
    m_table.SetModePort(toGbk(Com_Down->currentText()));
    // Last: the polling thread reads the values above once it sees the mode.
    m_table.SetThreadMode(ThreadModeValue::Download);
}

void TDownloadPage::ResetDownloadButton()
{
    bbtnXc->setProperty(kTagProperty, 0);
    bbtnXc->setText(u("开始\n下传"));
    Com_Down->setEnabled(true);
    RepaintGrid();
}

void TDownloadPage::WriteDownloadState(int terminal, const std::string& text)
{
    tavrin::WriteDownloadState(*sgSendCpSys, terminal, text);
}

void TDownloadPage::RepaintGrid() { sgSendCpSys->viewport()->update(); }

} // namespace tavrin::gui
