// The test and download pages on the real main form, offscreen, driven by object
// name: trees and tick counts, port lists, the start and stop rules with their
// refusals, the grids' texts and colours, and the test record's button.

#include "platform/text/Gbk.h"
#include "terminal-manager/app/AppExceptionHandler.h"
#include "terminal-manager/app/PageRules.h"
#include "terminal-manager/app/ScreenCapture.h"
#include "terminal-manager/gui/DownloadPage.h"
#include "terminal-manager/gui/ServiceErrorMessageBox.h"
#include "terminal-manager/gui/StatusGridWidget.h"
#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/gui/TavrinApplication.h"
#include "terminal-manager/gui/TerminalTree.h"
#include "terminal-manager/gui/TestPage.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/polling/DownloadRules.h"
#include "terminal-manager/polling/LinkTest.h"
#include "terminal-manager/relay/HostNotifier.h"
#include "terminal-manager/relay/TxtLists.h"

#include "tests/support/TempFolder.h"
#include "tests/support/WindowMouse.h"
#include "tests/terminal-manager/gui/GuiFakes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tavrin;
using namespace tavrin::gui;
using namespace guitest;
namespace fs = std::filesystem;
using platform::text::utf8ToGbk;

namespace {

class PagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureTavrinApplication("pages_test");
        static_cast<TavrinApplication*>(QApplication::instance())->setExceptionHandler(&m_handler);
        setProgramPath(m_folder / "tavrin");
        InitTxtFolder();
        m_ports = {terminalPort("Com1", {"001", "002", "003", "004"}), terminalPort("COM1", {"005"}),
            terminalPort("Com2", {"007"}), terminalPort("Com1", {"009"})};
        MainFormServices services{m_table, m_tray, m_boxes, m_host, &m_login, {}, {}, m_folder / "tavrin.dat"};
        services.loadStationsAndTerminals = [this] { m_table.ReplacePorts(m_ports); };
        services.createPollingThread = [this] { return std::make_unique<FakePolling>(m_polling); };
        m_form = std::make_unique<TMainFrm>(services);
        m_form->InitMainForm();
        m_form->show();
    }
    void TearDown() override
    {
        m_form.reset();
        static_cast<TavrinApplication*>(QApplication::instance())->setExceptionHandler(nullptr);
        setProgramPath("");
    }

    template <typename T> T* child(const char* name) { return m_form->findChild<T*>(QString::fromUtf8(name)); }
    void showPage(const char* name)
    {
        auto* pages = child<QTabWidget>("PControl");
        pages->setCurrentWidget(child<QWidget>(name));
    }
    // Clicks terminal node i of the tree as the operator would.
    void clickNode(const char* tree, int i)
    {
        auto* view = child<TerminalTree>(tree);
        QTreeWidgetItem* node = view->topLevelItem(0)->child(i);
        testsupport::clickThroughWindow(*view->viewport(), view->visualItemRect(node).center());
    }
    // Clicks a button of the page in view as the operator would.
    void click(const char* name)
    {
        auto* button = child<QAbstractButton>(name);
        EXPECT_TRUE(button->isVisible()) << name << " is not in view";
        testsupport::clickThroughWindow(*button);
    }
    QString label(const char* name) { return child<QLabel>(name)->text(); }
    std::vector<std::string> boxTexts()
    {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& box : m_boxes.shown)
            texts.push_back(platform::text::gbkToUtf8(box.caption) + "|" + platform::text::gbkToUtf8(box.text));
        return texts;
    }
    void tickAllAndStartDownload(const char* category)
    {
        showPage("tsUnload");
        child<QCheckBox>("cbXc")->setChecked(false);
        click("cbXc");
        child<QCheckBox>(category)->setChecked(true);
        click("bbtnXc");
    }

    testsupport::TempFolder m_folder;
    FakeTray m_tray;
    RecordingBoxes m_boxes;
    FakeHost m_host;
    FakeLogin m_login;
    PollingRecord m_polling;
    NoScreen m_screen;
    ServiceErrorMessageBox m_errorBox{m_boxes};
    AppExceptionHandler m_handler{m_screen, m_errorBox};
    std::vector<TMComDcj> m_ports;
    TerminalTable m_table; // before the form, which works on it
    std::unique_ptr<TMainFrm> m_form;
};

} // namespace

TEST_F(PagesTest, TicksAreCountedOneByOneAllAtOnceAndNoneAgain)
{
    for (auto [page, tree, count, all] :
        {std::tuple{"tsCs", "Tv_Test", "Label4", "CheckBox1"}, std::tuple{"tsUnload", "Tv_Down", "lblCp", "cbXc"}}) {
        showPage(page);
        ASSERT_EQ(child<TerminalTree>(tree)->topLevelItem(0)->text(0), QString::fromUtf8("无线点菜机"));
        for (int i = 0; i < 3; ++i) {
            clickNode(tree, i);
            EXPECT_EQ(label(count), QString::number(i + 1)) << tree;
        }
        click(all);
        EXPECT_EQ(label(count), QStringLiteral("6")) << tree; // Com1 and COM1 alike: 001..004, 005, 009
        click(all);
        EXPECT_EQ(label(count), QStringLiteral("0")) << tree;
        // A second click on a node takes its tick back.
        clickNode(tree, 1);
        clickNode(tree, 1);
        EXPECT_EQ(label(count), QStringLiteral("0")) << tree;
        testsupport::clickThroughWindow(*child<TerminalTree>(tree)->viewport(),
            child<TerminalTree>(tree)->visualItemRect(child<TerminalTree>(tree)->topLevelItem(0)).center());
        EXPECT_EQ(label(count), QStringLiteral("0")) << "the root is no terminal";
    }
}

TEST_F(PagesTest, ThePortListLeavesOutANameEqualToTheOneBefore)
{
    showPage("tsCs");
    auto* ports = child<QComboBox>("Com_Test");
    QStringList items;
    for (int i = 0; i < ports->count(); ++i)
        items << ports->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM1")}));
    EXPECT_EQ(child<TerminalTree>("Tv_Test")->topLevelItem(0)->childCount(), 6);
}

TEST_F(PagesTest, AnotherPortRebuildsTreeAndGridAndClearsTheTicks)
{
    showPage("tsCs");
    click("CheckBox1");
    auto& grid = child<TTestPage>("tsCs")->grid();
    grid.setCell(2, 1, "12");
    auto* ports = child<QComboBox>("Com_Test");
    ports->setCurrentIndex(1);
    emit ports->activated(1);
    EXPECT_FALSE(child<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_EQ(label("Label4"), QStringLiteral("0"));
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(2, 0), "007");
    for (int c = 1; c < 8; ++c)
        EXPECT_EQ(grid.cell(2, c), "0");
    EXPECT_EQ(child<TerminalTree>("Tv_Test")->topLevelItem(0)->childCount(), 1);
}

TEST_F(PagesTest, SetMenusAndRecommendedDishesBringTheirContents)
{
    struct Case {
        const char* box;
        std::vector<int> categories;
    } cases[] = {{"cbCptc", {5, 6}}, {"CheckBox3", {7, 8}}, {"cbCp", {2}}, {"cbShortMessage", {11}}};
    for (const Case& c : cases) {
        m_boxes.shown.clear();
        m_table.SetThreadMode(ThreadModeValue::Polling);
        child<QPushButton>("bbtnXc")->setProperty("tag", 0);
        for (QCheckBox* box : child<TDownloadPage>("tsUnload")->findChildren<QCheckBox*>())
            if (box->property("tag").toInt() > 500)
                box->setChecked(false);
        tickAllAndStartDownload(c.box);
        std::vector<int> set;
        const std::vector<bool> categories = m_table.CopyModeInputs().categories;
        for (int i = 0; i < static_cast<int>(categories.size()); ++i)
            if (categories[static_cast<std::size_t>(i)])
                set.push_back(i);
        EXPECT_EQ(set, c.categories) << c.box;
        EXPECT_EQ(categories.size(), 12u);
    }
}

TEST_F(PagesTest, StartsAreRefusedWithTheirMessages)
{
    // Nothing ticked on either page.
    showPage("tsCs");
    click("sbStartTest");
    showPage("tsUnload");
    click("bbtnXc");
    // Terminals ticked but no category.
    click("cbXc");
    click("bbtnXc");
    // A download runs: no test; a test runs: no download, no clearing.
    m_table.SetThreadMode(ThreadModeValue::Download);
    showPage("tsCs");
    click("sbStartTest");
    m_table.SetThreadMode(ThreadModeValue::LinkTest);
    showPage("tsUnload");
    click("bbtnXc");
    m_form->PollingThread();
    showPage("tsCs");
    child<QPushButton>("Sb_clear")->setEnabled(true);
    click("Sb_clear");
    EXPECT_EQ(boxTexts(),
        (std::vector<std::string>{"系统提示!|请选中要测试的点菜机!", "系统提示!|请选中要接收的点菜机!",
            "系统提示!|请选中需要下载的内容!", "系统提示!|请先停止下载", "系统提示!|请先停止测试!",
            "提示|请先停止测试"}));
    EXPECT_EQ(child<QPushButton>("bbtnXc")->property("tag").toInt(), 0);
    EXPECT_EQ(child<QPushButton>("sbStartTest")->property("tag").toInt(), 0);
}

TEST_F(PagesTest, ADownloadStartHandsOverAndItsStopOnlyClearsTheRunningFlag)
{
    ASSERT_TRUE(m_form->PollingThread());
    m_form->PollingThread()->pause();
    auto* ports = child<QComboBox>("Com_Down");
    showPage("tsUnload");
    ports->setCurrentIndex(2);
    emit ports->activated(2);
    tickAllAndStartDownload("cbCplb");
    auto* button = child<QPushButton>("bbtnXc");
    EXPECT_EQ(button->property("tag").toInt(), 1);
    EXPECT_EQ(button->text(), QString::fromUtf8("停止\n下传"));
    EXPECT_FALSE(ports->isEnabled());
    EXPECT_EQ(m_table.ThreadMode(), ThreadModeValue::Download);
    EXPECT_EQ(m_table.DownloadRunning(), 1);
    {
        const TerminalTable::ModeInputs mode = m_table.CopyModeInputs();
        EXPECT_EQ(mode.port, "COM1");
        EXPECT_EQ(mode.terminals, (TIntArr{1, 2, 3, 4, 5, 9}));
    }
    EXPECT_TRUE(m_polling.paused) << "a download start leaves a monitor pause in force";

    click("bbtnXc");
    EXPECT_EQ(m_table.DownloadRunning(), 0);
    EXPECT_EQ(button->text(), QString::fromUtf8("停止\n下传"));
    EXPECT_EQ(button->property("tag").toInt(), 1);
    m_form->ResetDownloadButton();
    EXPECT_EQ(button->text(), QString::fromUtf8("开始\n下传"));
    EXPECT_TRUE(ports->isEnabled());
}

TEST_F(PagesTest, ATestStartReleasesAPauseAndItsStopEnablesTheButtons)
{
    ASSERT_TRUE(m_form->PollingThread());
    m_form->PollingThread()->pause();
    showPage("tsCs");
    clickNode("Tv_Test", 2);
    click("sbStartTest");
    auto* button = child<QPushButton>("sbStartTest");
    EXPECT_EQ(button->property("picture").toString(), QStringLiteral("STOPTEST"));
    EXPECT_EQ(m_table.ThreadMode(), ThreadModeValue::LinkTest);
    EXPECT_FALSE(m_polling.paused);
    EXPECT_FALSE(child<QComboBox>("Com_Test")->isEnabled());
    {
        const TerminalTable::ModeInputs mode = m_table.CopyModeInputs();
        EXPECT_EQ(mode.terminals, (TIntArr{3}));
        EXPECT_EQ(mode.port, "COM1");
    }
    click("sbStartTest");
    EXPECT_EQ(button->property("picture").toString(), QStringLiteral("STARTTEST"));
    EXPECT_EQ(m_table.ThreadMode(), ThreadModeValue::Polling);
    EXPECT_TRUE(child<QPushButton>("Sb_clear")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("Sb_Save")->isEnabled());
    EXPECT_TRUE(child<QComboBox>("Com_Test")->isEnabled());
}

TEST_F(PagesTest, TestResultsAreCountedIntoTheTerminalsRow)
{
    showPage("tsCs");
    m_form->ShowTestResult(2, TestEchoCorrect);
    m_form->ShowTestResult(2, TestNoAnswer);
    auto& grid = child<TTestPage>("tsCs")->grid();
    EXPECT_EQ(grid.cell(3, 0), "002");
    EXPECT_EQ(grid.cell(3, 1), "2");
    EXPECT_EQ(grid.cell(2, 1), "0");
    child<QPushButton>("Sb_clear")->setEnabled(true);
    click("Sb_clear");
    EXPECT_EQ(grid.cell(3, 1), "0");
    EXPECT_FALSE(child<QPushButton>("Sb_Save")->isEnabled());
}

TEST_F(PagesTest, ADroppedOutTerminalsStateIsRedWhileTheDownloadFlagIsUp)
{
    tickAllAndStartDownload("cbCplb");
    auto& grid = child<TDownloadPage>("tsUnload")->grid();
    m_table.SetTerminalGood({true, false, true, true, true, true});
    m_form->WriteDownloadState(2, utf8ToGbk("下载失败!"));
    EXPECT_EQ(grid.cell(2, 1), utf8ToGbk("下载失败!"));
    EXPECT_EQ(grid.cellColour(2, 1), kDroppedOutColour);
    EXPECT_EQ(grid.cellColour(2, 0), kEvenBandColour);
    EXPECT_EQ(grid.cellColour(3, 1), kOddBandColour);
    EXPECT_EQ(grid.cellColour(1, 1), kPlainCellColour);
    EXPECT_EQ(grid.cellColour(0, 1), kFixedRowColour);
    EXPECT_EQ(grid.cellAlignment(2, 1), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(grid.cellAlignment(2, 0), Qt::AlignCenter);
    click("bbtnXc");
    EXPECT_EQ(grid.cellColour(2, 1), kEvenBandColour) << "stopped: the red goes at once";
}

TEST_F(PagesTest, HostCode12ShowsTheDownloadPageBuilt)
{
    m_form->hide();
    m_form->hostMessages().WindowMessage(WM_HOSTCMD, 0, 12);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(child<QTabWidget>("PControl")->currentWidget()->objectName(), QStringLiteral("tsUnload"));
    EXPECT_EQ(child<TerminalTree>("Tv_Down")->topLevelItem(0)->childCount(), 6);
    EXPECT_EQ(child<TDownloadPage>("tsUnload")->grid().rowCount(), 7);
}

TEST_F(PagesTest, ASaveDisablesItsButtonUntilTheNextTestStops)
{
    showPage("tsCs");
    clickNode("Tv_Test", 0);
    click("sbStartTest");
    click("sbStartTest");
    click("Sb_Save");
    EXPECT_FALSE(child<QPushButton>("Sb_Save")->isEnabled());
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder / "测试数据"), fs::directory_iterator()), 1);
    click("sbStartTest");
    EXPECT_FALSE(child<QPushButton>("Sb_Save")->isEnabled());
    click("sbStartTest");
    EXPECT_TRUE(child<QPushButton>("Sb_Save")->isEnabled());
}

TEST_F(PagesTest, AnUncreatableRecordFolderReachesTheHandlerAndKeepsTheButton)
{
    std::ofstream(m_folder / "测试数据") << "in the way";
    showPage("tsCs");
    clickNode("Tv_Test", 0);
    click("sbStartTest");
    click("sbStartTest");
    click("Sb_Save");
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_NE(
        m_boxes.shown[0].text.find("ECreateError:Cannot create " + utf8ToGbk(m_folder / "测试数据")), std::string::npos)
        << m_boxes.shown[0].text;
    EXPECT_TRUE(child<QPushButton>("Sb_Save")->isEnabled());
}

TEST_F(PagesTest, TheWaitTimeAppliesOnLeavingTheFieldNotOnEnter)
{
    showPage("tsCs");
    auto* field = child<QLineEdit>("Edt_time");
    field->setFocus();
    field->setText(QStringLiteral("80"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(m_table.WaitTimeSetting(), 60);
    QFocusEvent leaving(QEvent::FocusOut);
    QApplication::sendEvent(field, &leaving);
    EXPECT_EQ(m_table.WaitTimeSetting(), 80);
    EXPECT_EQ(child<QPushButton>("sbStartTest")->focusPolicy(), Qt::NoFocus);

    // A refused value shows its message once when the start button is pressed.
    clickNode("Tv_Test", 0);
    field->setFocus();
    field->setText(QStringLiteral("20"));
    click("sbStartTest");
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, utf8ToGbk("等待时间必须大于30毫秒"));
    EXPECT_EQ(m_table.ThreadMode(), ThreadModeValue::LinkTest);
    EXPECT_EQ(m_table.WaitTimeSetting(), 80);
}

TEST_F(PagesTest, ARefusedWaitTimeShowsItsMessageOnceWhenTheStartIsClickedFromTheField)
{
    m_boxes.modal = true; // a real box takes the activation, and the focus with it
    showPage("tsCs");
    clickNode("Tv_Test", 0);
    QApplication::setActiveWindow(m_form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
    auto* field = child<QLineEdit>("Edt_time");
    testsupport::clickThroughWindow(*field);
    ASSERT_EQ(QApplication::focusWidget(), field);
    field->selectAll();
    testsupport::typeToWindow(m_form->windowHandle(), "20");
    ASSERT_EQ(field->text(), QStringLiteral("20"));
    testsupport::clickThroughWindow(*child<QPushButton>("sbStartTest"));
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"提示!|等待时间必须大于30毫秒"}));
    EXPECT_EQ(m_table.ThreadMode(), ThreadModeValue::LinkTest) << "the test starts with the wait time in force";
    EXPECT_EQ(m_table.WaitTimeSetting(), 60);
}

TEST_F(PagesTest, TheTestGridsEightColumnsFitTheirGroupAndShowTheirValuesWhole)
{
    showPage("tsCs");
    QApplication::processEvents();
    auto& grid = child<TTestPage>("tsCs")->grid();
    // The widest a row gets: six-digit counts and rates with two decimals.
    const char* widest[] = {"009", "999999", "999999", "33.33%", "999999", "999999", "999999", "66.67%"};
    for (int c = 0; c < 8; ++c)
        grid.setCell(2, c, widest[c]);
    // What the cell's painter needs for its text, margins included, as the view asks it.
    QStyleOptionViewItem option;
    option.initFrom(grid.viewport());
    option.widget = &grid;
    int columns = 0;
    for (int c = 0; c < 8; ++c) {
        columns += grid.columnWidth(c);
        QSize needed = grid.itemDelegate()->sizeHint(option, grid.model()->index(2, c));
        EXPECT_LE(needed.width(), grid.columnWidth(c)) << "column " << c << " cuts " << widest[c];
    }
    EXPECT_GE(grid.viewport()->width(), columns) << "the columns are wider than the grid shows";
    auto* group = qobject_cast<QWidget*>(grid.parent());
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->rect().contains(grid.geometry()))
        << "the grid, " << grid.width() << " px wide, reaches out of its group of " << group->width() << " px";
}
