// The settings page built alone over tavrin's database, offscreen, driven by object
// name: the options written on leaving their group, the terminal-number fields, the
// auto-start entry and the printer button, and the station and terminal grids with
// their menu, their rules and their saving (a refused save, a failed one, a removed
// station).

#include "platform/text/Gbk.h"
#include "terminal-manager/app/SettingsText.h"
#include "terminal-manager/app/TerminalSettings.h"
#include "terminal-manager/gui/SettingsPage.h"

#include "tests/support/TempFolder.h"
#include "tests/support/WindowMouse.h"
#include "tests/terminal-manager/gui/GuiFakes.h"
#include "tests/terminal-manager/gui/SettingsPageHarness.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavrin;
using namespace tavrin::gui;
using namespace guitest;
using platform::text::gbkToUtf8;
using platform::text::utf8ToGbk;

namespace {

class SettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(m_db.ready()) << m_db.error();
        ::setenv("XDG_CONFIG_HOME", m_folder.path().c_str(), 1);
    }
    void TearDown() override
    {
        m_page.reset();
        ::unsetenv("XDG_CONFIG_HOME");
    }

    void build(const std::string& computer = "PC1")
    {
        TSettingsPage::Services services{m_boxes, m_settings, m_folder / "tavrin.dat", m_db.components(), computer,
            [this] { ++m_reloads; }, {}, [this] { return m_printers; },
            [this](const std::vector<std::string>& printers, const TSettingsPage::Categories& categories) {
                m_dialogPrinters = printers;
                m_dialogCategories = categories;
            }};
        m_page = std::make_unique<TSettingsPage>(std::move(services));
        m_page->resize(800, 600);
        m_page->show();
        m_page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
        m_page->PControlChange();
    }

    template <typename T> T* child(const char* name) { return m_page->findChild<T*>(QString::fromLatin1(name)); }
    QTableWidget* grid(const char* name) { return child<QTableWidget>(name); }

    // A press in the grid makes it the menu's target; then the menu item.
    void menu(const char* gridName, const char* action)
    {
        QTableWidget* target = grid(gridName);
        QTest::mousePress(target->viewport(), Qt::RightButton, {}, QPoint(2, 2));
        QTest::mouseRelease(target->viewport(), Qt::RightButton, {}, QPoint(2, 2));
        child<QAction>(action)->trigger();
    }
    void type(const char* gridName, int row, int column, const char* utf8)
    {
        grid(gridName)->item(row, column)->setText(QString::fromUtf8(utf8));
    }
    std::string cell(const char* gridName, int row, int column)
    {
        QTableWidgetItem* item = grid(gridName)->item(row, column);
        return item ? item->text().toStdString() : std::string("<none>");
    }
    std::vector<std::string> texts()
    {
        std::vector<std::string> shown;
        for (const MessageBoxRequest& box : m_boxes.shown)
            shown.push_back(gbkToUtf8(box.text));
        return shown;
    }
    void expectOneBox(const char* caption, const char* text)
    {
        ASSERT_EQ(texts(), std::vector<std::string>{text});
        EXPECT_EQ(gbkToUtf8(m_boxes.shown[0].caption), caption);
        m_boxes.shown.clear();
    }

    testsupport::TempFolder m_folder{"settings-page"};
    SettingsPageDatabase m_db;
    RecordingBoxes m_boxes;
    TerminalSettings m_settings;
    std::vector<std::string> m_printers;
    std::vector<std::string> m_dialogPrinters;
    TSettingsPage::Categories m_dialogCategories;
    int m_reloads = 0;
    std::unique_ptr<TSettingsPage> m_page;
};

TEST_F(SettingsPageTest, LeavingTheOptionsGroupWritesTheTenKeysInOrderAndReadsThemBack)
{
    build();
    EXPECT_EQ(child<QLineEdit>("Edt_OverTime")->text(), QStringLiteral("100"));
    EXPECT_EQ(child<QLineEdit>("Edt_lb")->text(), QStringLiteral("201"));
    EXPECT_TRUE(child<QCheckBox>("ChK_CXXFZD")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("Chk_JZD")->isEnabled());
    child<QCheckBox>("Chk_Dcqd")->setChecked(true);
    child<QCheckBox>("Chk_BTD")->setChecked(true);
    child<QLineEdit>("Edt_lb")->setText(QStringLiteral("12"));
    child<QLineEdit>("Edt_OverTime")->setText(QStringLiteral("5"));
    child<QLineEdit>("Edt_OverTime")->setFocus();
    EXPECT_FALSE(std::filesystem::exists(m_folder / "tavrin.dat"));
    grid("DG_Dcj")->setFocus();

    std::vector<std::string> lines
        = splitSettingLines(negateBytes(testsupport::TempFolder::contents(m_folder / "tavrin.dat")));
    std::vector<std::string> expected{"[点菜清单] ==-1", "[结帐操作] ==0", "[结帐单] ==0", "[消费清单] ==0",
        "[退菜单] ==0", "[换台单] ==0", "[并台单] ==-1", "[领班机号] ==12", "[求助机号] ==201",
        "[点菜机无应答超时时间] ==5"};
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(gbkToUtf8(lines[i]), expected[i]);
    EXPECT_TRUE(m_settings.printOrderTicket);
    EXPECT_EQ(m_settings.captainTerminal, "12");
    EXPECT_DOUBLE_EQ(m_settings.idleTimeoutMs, 5 * 60000.0);
    EXPECT_EQ(m_reloads, 1);
    // Moving inside the group writes nothing more.
    child<QLineEdit>("Edt_OverTime")->setFocus();
    child<QLineEdit>("Edt_Qz")->setFocus();
    EXPECT_EQ(m_reloads, 1);
}

TEST_F(SettingsPageTest, TerminalNumberFieldsRefuseEmptyAndAbove240)
{
    build();
    auto* captain = child<QLineEdit>("Edt_lb");
    auto* help = child<QLineEdit>("Edt_Qz");
    captain->setFocus();
    captain->setText(QStringLiteral("240"));
    help->setFocus();
    EXPECT_TRUE(m_boxes.shown.empty());
    help->setText(QStringLiteral("241"));
    captain->setFocus();
    expectOneBox("Tavrin", "机号不能大于240!");
    EXPECT_EQ(help->text(), QStringLiteral("241"));
    EXPECT_TRUE(help->hasFocus());
    help->setText(QStringLiteral(" "));
    captain->setFocus();
    expectOneBox("Tavrin", "机号不能为空!");
    EXPECT_EQ(help->text(), QStringLiteral("201"));
    QTest::keyClicks(captain, QStringLiteral("a7-"));
    EXPECT_EQ(captain->text(), QStringLiteral("2407"));
}

TEST_F(SettingsPageTest, AutoStartWritesAndRemovesTheLogOnEntry)
{
    // The entry starts tavrin without the host's window handle, so it ends at once
    // when started that way; the option writes and removes it all the same.
    build();
    std::string entry = m_folder / "autostart/Tavrin.desktop";
    testsupport::clickThroughWindow(*child<QCheckBox>("ckAutoRun"));
    ASSERT_TRUE(std::filesystem::exists(entry));
    EXPECT_NE(testsupport::TempFolder::contents(entry).find("Exec="), std::string::npos);
    testsupport::clickThroughWindow(*child<QCheckBox>("ckAutoRun"));
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(SettingsPageTest, PrinterButtonNeedsAPrinterAndOffersTheCategories)
{
    m_db.addCategory("1", "大厅");
    build();
    testsupport::clickThroughWindow(*child<QPushButton>("SpeedButton4"));
    expectOneBox("提示", "你的计算机没有安装打印机,不能设置!");
    EXPECT_TRUE(m_dialogPrinters.empty());
    m_printers = {"HP", "EPSON"};
    testsupport::clickThroughWindow(*child<QPushButton>("SpeedButton4"));
    EXPECT_EQ(m_dialogPrinters, m_printers);
    ASSERT_EQ(m_dialogCategories.size(), 1u);
    EXPECT_EQ(m_dialogCategories[0], std::make_pair(std::string("1"), utf8ToGbk("大厅")));
}

TEST_F(SettingsPageTest, StationNumbersPortsAndTheirRefusals)
{
    build();
    menu("DG_JZ", "pmAdd");
    ASSERT_EQ(grid("DG_JZ")->rowCount(), 1);
    type("DG_JZ", 0, 0, "5");
    EXPECT_EQ(cell("DG_JZ", 0, 0), "05");
    EXPECT_EQ(grid("DG_JZ")->item(0, 4)->checkState(), Qt::Checked);
    type("DG_JZ", 0, 3, "com9");
    EXPECT_EQ(cell("DG_JZ", 0, 3), "COM1");
    type("DG_JZ", 0, 0, "9");
    expectOneBox("Tavrin", "编号不能大于8");
    EXPECT_EQ(cell("DG_JZ", 0, 0), "05");

    menu("DG_JZ", "pmAdd");
    ASSERT_EQ(grid("DG_JZ")->rowCount(), 2);
    type("DG_JZ", 1, 0, "05");
    expectOneBox("Tavrin", "编号不能重复!");
    EXPECT_EQ(cell("DG_JZ", 1, 0), "");

    // The number column takes digits only, through its editor.
    QTableWidget* stations = grid("DG_JZ");
    stations->setCurrentCell(1, 0);
    stations->editItem(stations->item(1, 0));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("a3"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor posts its text queued
    EXPECT_EQ(cell("DG_JZ", 1, 0), "03");
}

TEST_F(SettingsPageTest, TerminalsNeedAStationOfThisComputer)
{
    m_db.addStation("01", "PC2");
    build();
    menu("DG_Dcj", "pmAdd");
    expectOneBox("提示", "请在左边添加本机的无线基站后再加点菜机!");
    EXPECT_EQ(grid("DG_Dcj")->rowCount(), 0);
    EXPECT_EQ(m_page->menuTarget(), GridTarget::Terminals);
}

TEST_F(SettingsPageTest, TerminalKeysMustBeUniqueOnAStationAndAreSaved)
{
    m_db.addStation("01", "PC1");
    m_db.addStation("02", "pc1");
    m_db.addStation("03", "PC2");
    build();
    for (int row = 0; row < 2; ++row) {
        menu("DG_Dcj", "pmAdd");
        type("DG_Dcj", row, 0, "7");
    }
    EXPECT_EQ(cell("DG_Dcj", 0, 0), "007");
    EXPECT_EQ(cell("DG_Dcj", 1, 2), "01");
    EXPECT_EQ(grid("DG_Dcj")->item(1, 3)->checkState(), Qt::Checked);
    menu("DG_Dcj", "B1");
    expectOneBox("提示", "同一基站的点菜机编号不能重复,请检查!");
    EXPECT_TRUE(m_db.terminals().empty());

    type("DG_Dcj", 1, 2, "03"); // not this computer's: the first of its stations
    EXPECT_EQ(cell("DG_Dcj", 1, 2), "01");
    type("DG_Dcj", 1, 2, "02");
    menu("DG_Dcj", "B1");
    EXPECT_TRUE(m_boxes.shown.empty()) << texts().front();
    EXPECT_EQ(m_db.terminals(), (std::vector<std::string>{"01/007/1", "02/007/1"}));
}

TEST_F(SettingsPageTest, AFailedSaveRollsBackAndKeepsTheChanges)
{
    m_db.addStation("01", "PC1");
    build();
    type("DG_JZ", 0, 1, "大厅");
    menu("DG_JZ", "pmAdd");
    type("DG_JZ", 1, 0, "2");
    m_db.failInsertsOf(utf8ToGbk("无线基站"));
    menu("DG_JZ", "B1");
    expectOneBox("提示", "保存失败!");
    EXPECT_EQ(m_db.stations(), std::vector<std::string>{"01//PC1"});
    ASSERT_EQ(grid("DG_JZ")->rowCount(), 2);
    EXPECT_EQ(cell("DG_JZ", 0, 1), "大厅");
    EXPECT_EQ(cell("DG_JZ", 1, 0), "02");

    m_db.failNothing();
    menu("DG_JZ", "B1");
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(m_db.stations(), (std::vector<std::string>{"01/大厅/PC1", "02//"}));
}

TEST_F(SettingsPageTest, ARemovedStationTakesItsTerminals)
{
    m_db.addStation("01", "PC1");
    m_db.addStation("02", "PC1");
    m_db.addTerminal("01", "001");
    m_db.addTerminal("02", "002");
    build();
    ASSERT_EQ(grid("DG_Dcj")->rowCount(), 2);
    grid("DG_JZ")->setCurrentCell(0, 1);
    menu("DG_JZ", "pmDel");
    menu("DG_JZ", "B1");
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(m_db.stations(), std::vector<std::string>{"02//PC1"});
    EXPECT_EQ(m_db.terminals(), std::vector<std::string>{"02/002/1"});
    ASSERT_EQ(grid("DG_Dcj")->rowCount(), 1);
    EXPECT_EQ(cell("DG_Dcj", 0, 0), "002");
}

} // namespace
