#include "terminal-manager/app/TerminalSettings.h"
#include "terminal-manager/relay/HostCommandRoute.h"
#include "terminal-manager/relay/HostNotifier.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/app/AppExceptionHandler.h"
#include "terminal-manager/app/ScreenCapture.h"
#include "terminal-manager/app/Tmystream.h"
#include "terminal-manager/gui/ServiceErrorMessageBox.h"
#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/gui/TavrinApplication.h"
#include "terminal-manager/gui/TerminalListView.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/relay/TxtLists.h"

#include "tests/support/TempFolder.h"
#include "tests/support/WindowMouse.h"
#include "tests/terminal-manager/gui/GuiFakes.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tavrin;
using namespace tavrin::gui;
using namespace guitest;
namespace fs = std::filesystem;

namespace {

TDcjXx terminal(const std::string& no, char login = '0', const std::string& waiter = "")
{
    TDcjXx t;
    t.No = no;
    t.LoginState = login;
    t.WaiterName = waiter;
    return t;
}

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        setProgramPath(m_folder / "tavrin");
        InitTxtFolder();
        MainFormServices services{m_table, m_tray, m_boxes, m_host, &m_login, {}, {}, m_folder / "tavrin.dat"};
        services.loadStationsAndTerminals = [this] { m_table.ReplacePorts(m_ports); };
        services.createPollingThread = [this] { return std::make_unique<FakePolling>(m_polling); };
        m_form = std::make_unique<TMainFrm>(services);
    }
    void TearDown() override
    {
        m_form.reset();
        setProgramPath("");
    }
    void twoPorts()
    {
        TMComDcj com1;
        com1.PortName = "Com1";
        com1.Terminals = {terminal("001", '1', platform::text::utf8ToGbk("张三")), terminal("005")};
        TMComDcj com2;
        com2.PortName = "com2";
        com2.Terminals = {terminal("005")};
        m_ports = {com1, com2};
    }
    template <typename T> T* child(const char* name) { return m_form->findChild<T*>(QString::fromUtf8(name)); }

    testsupport::TempFolder m_folder;
    FakeTray m_tray;
    RecordingBoxes m_boxes;
    FakeHost m_host;
    FakeLogin m_login;
    PollingRecord m_polling;
    std::vector<TMComDcj> m_ports;
    TerminalTable m_table; // before the form, which works on it
    std::unique_ptr<TMainFrm> m_form;
};

} // namespace

TEST_F(MainFormTest, SetUpRemovesSettingsAndMessagePagesAndTheRestKeepTheirTags)
{
    m_form->InitMainForm();
    auto* pages = child<QTabWidget>("PControl");
    ASSERT_EQ(pages->count(), 3);
    const char* names[] = {"tsSsjk", "tsCs", "tsUnload"};
    const int tags[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), QString::fromUtf8(names[i]));
        EXPECT_EQ(pages->widget(i)->property("tag").toInt(), tags[i]);
    }
    EXPECT_EQ(child<QWidget>("tsCssz"), nullptr);
    EXPECT_EQ(child<QWidget>("tsFsxx"), nullptr);
    EXPECT_TRUE(child<QPushButton>("SB_Exit")->isHidden());
    EXPECT_TRUE(m_polling.started);
}

TEST_F(MainFormTest, FormStaysHiddenUntilTheIconIsClickedAndMinimizingHidesItAgain)
{
    m_form->InitMainForm();
    m_form->tray().ShowTrayIcon();
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_TRUE(m_tray.shown());
    EXPECT_EQ(m_tray.last.ownerWindow, 777);

    m_tray.click();
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_FALSE(m_tray.shown());
    EXPECT_EQ(m_login.runs, 1);

    testsupport::clickThroughWindow(*child<QPushButton>("SB_Login"));
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_TRUE(m_tray.shown());
}

TEST_F(MainFormTest, DownloadPageOnTheHostsRequestShowsWithoutLogInAndKeepsTheIcon)
{
    m_form->InitMainForm();
    m_form->tray().ShowTrayIcon();
    m_form->hostMessages().WindowMessage(WM_HOSTCMD, 0, 12);
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(child<QTabWidget>("PControl")->currentWidget()->objectName(), QStringLiteral("tsUnload"));
    EXPECT_EQ(m_login.runs, 0);
    EXPECT_TRUE(m_tray.shown());
    m_form->hostMessages().WindowMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_TRUE(m_tray.shown());
}

TEST_F(MainFormTest, HostCommandsGoWhereTheirCodeSaysAndOtherCodesAreDropped)
{
    m_form->InitMainForm();
    m_login.open = true;
    for (std::int64_t code : {1, 8, 11, 10, 9, 13, -5, 100})
        m_form->hostMessages().WindowMessage(WM_HOSTCMD, 3, code);
    ASSERT_EQ(m_polling.messages.size(), 3u);
    EXPECT_EQ(m_polling.messages[0].message, WM_HOSTCMD);
    EXPECT_EQ(m_polling.messages[0].lParam, 1);
    EXPECT_EQ(m_polling.messages[0].wParam, 3);
    EXPECT_EQ(m_polling.messages[1].lParam, 8);
    EXPECT_EQ(m_polling.messages[2].message, WM_HOSTREPLY);
    EXPECT_EQ(m_polling.messages[2].lParam, 11);
    EXPECT_EQ(m_login.answers, 1);
    EXPECT_TRUE(m_host.posts.empty());
    EXPECT_FALSE(m_form->isVisible());

    m_login.open = false;
    m_form->hostMessages().WindowMessage(WM_HOSTCMD, 0, 10);
    EXPECT_EQ(m_login.answers, 1);
}

TEST_F(MainFormTest, WithoutAHostTheFirstCommandOnlySuppliesItsHandle)
{
    m_host.host = 0;
    m_form->InitMainForm();
    m_form->hostMessages().WindowMessage(WM_HOSTCMD, 0, 3);
    EXPECT_EQ(m_host.host, 3);
    EXPECT_TRUE(m_polling.messages.empty());
    m_form->hostMessages().WindowMessage(WM_HOSTCMD, 0, 3);
    EXPECT_EQ(m_polling.messages.size(), 1u);
}

TEST_F(MainFormTest, HostHelloReplacesTheHandleAndIsAnsweredWithTheFormsOwn)
{
    m_form->InitMainForm();
    m_form->hostMessages().WindowMessage(WM_HOSTHELLO, 5151, 0);
    EXPECT_EQ(m_host.host, 5151);
    ASSERT_EQ(m_host.posts.size(), 1u);
    EXPECT_EQ(m_host.posts[0], (Post{WM_HOSTCMD, 777, 777}));
    m_form->hostMessages().WindowMessage(WM_HOSTHELLO, 0, 0);
    EXPECT_EQ(m_host.host, 0);
    EXPECT_EQ(m_host.posts.size(), 1u);
}

TEST_F(MainFormTest, ShortMessageCodeQueuesTheFrameAndDeletesTheFile)
{
    twoPorts();
    m_form->InitMainForm();
    fs::create_directories(TxtFolder);
    std::ofstream(TxtFolder + "DX.Txt", std::ios::binary) << "001 005 hello\r\n";
    m_form->hostMessages().WindowMessage(WM_HOSTCMD, 0, 0);
    const std::vector<TerminalTable::PortRecordCopy> ports = m_table.CopyPortRecords();
    EXPECT_EQ(ports[0].Terminals[1].QueuedCount, 1);
    EXPECT_EQ(ports[1].Terminals[0].QueuedCount, 1);
    EXPECT_EQ(ports[0].Terminals[0].QueuedCount, 0);
    EXPECT_FALSE(fs::exists(TxtFolder + "DX.Txt"));
}

TEST_F(MainFormTest, LeftoverFilesBesideTheProgramGoAtSetUp)
{
    std::ofstream(m_folder / "Del7.MB") << "x";
    std::ofstream(m_folder / "Keep.MB") << "x";
    m_form->InitMainForm();
    EXPECT_FALSE(fs::exists(m_folder / "Del7.MB"));
    EXPECT_TRUE(fs::exists(m_folder / "Keep.MB"));
}

TEST_F(MainFormTest, PortMenuShowsTheFirstPortAndRebuildsOnlyForAnotherPort)
{
    twoPorts();
    m_form->InitMainForm();
    auto* list = child<TerminalListView>("ListView");
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->rowText(0, 0), QStringLiteral("001"));
    EXPECT_EQ(list->rowText(0, 1), QString::fromUtf8("张三"));
    EXPECT_EQ(list->rowText(0, 2), QString::fromUtf8("开机"));
    EXPECT_EQ(list->rowIcon(0), 1);
    EXPECT_EQ(list->rowText(1, 2), QString::fromUtf8("关机"));
    auto* ports = child<QMenu>("pmPorts");
    ASSERT_EQ(ports->actions().size(), 2);
    EXPECT_EQ(ports->actions()[1]->text(), QStringLiteral("COM2"));
    EXPECT_TRUE(ports->actions()[0]->isChecked());
    EXPECT_EQ(list->viewStyle(), ListViewStyle::LargeIcon);

    changePorts(m_table, [](std::vector<TMComDcj>& records) { records[0].Terminals.push_back(terminal("009")); });
    m_form->ShowPortTerminals(0);
    EXPECT_EQ(list->rowCount(), 2);

    m_form->ShowPortTerminals(1);
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_TRUE(ports->actions()[1]->isChecked());
    EXPECT_FALSE(ports->actions()[0]->isChecked());
}

TEST_F(MainFormTest, ViewStylesMoveTheCheckMarkAndTheListStateCaption)
{
    m_form->InitMainForm();
    auto* state = child<QPushButton>("sbListState");
    m_form->SetViewStyle(ListViewStyle::Report);
    EXPECT_EQ(child<TerminalListView>("ListView")->viewStyle(), ListViewStyle::Report);
    EXPECT_EQ(state->text(), QString::fromUtf8("大图标(&G)"));
    m_form->SetViewStyle(ListViewStyle::LargeIcon);
    EXPECT_EQ(state->text(), QString::fromUtf8("详细信息"));
}

TEST_F(MainFormTest, ListStateButtonCyclesTraceRunningTracePausedListRunning)
{
    m_form->InitMainForm();
    auto* state = child<QPushButton>("sbListState");
    auto* memo = child<QPlainTextEdit>("Memo_rx");
    auto* list = child<TerminalListView>("ListView");
    struct Step {
        bool memoShown;
        bool paused;
        const char* caption;
    } steps[] = {{true, false, "停止"}, {true, true, "图标"}, {false, false, "详细信息"}};
    m_form->show();
    for (const Step& step : steps) {
        testsupport::clickThroughWindow(*state);
        EXPECT_EQ(!memo->isHidden(), step.memoShown);
        EXPECT_EQ(list->isHidden(), step.memoShown);
        EXPECT_EQ(m_polling.paused, step.paused);
        EXPECT_EQ(state->text(), QString::fromUtf8(step.caption));
    }
    EXPECT_EQ(m_polling.pauses, 1);
    EXPECT_EQ(m_polling.resumes, 1);
}

TEST_F(MainFormTest, TraceTakesLinesOnlyWhileShownAndEmptiesPast700Lines)
{
    m_form->InitMainForm();
    std::vector<bool> shown;
    m_form->setTraceShownListener([&](bool visible) { shown.push_back(visible); });
    auto* memo = child<QPlainTextEdit>("Memo_rx");
    m_form->TraceLine("0003FCFF TxCom1");
    EXPECT_TRUE(m_form->traceLines().lines().empty());
    m_form->show();
    testsupport::clickThroughWindow(*child<QPushButton>("sbListState"));
    EXPECT_EQ(shown, (std::vector<bool>{false, true})); // the trace sink is told
    for (int i = 0; i < 701; ++i)
        m_form->TraceLine("line " + std::to_string(i));
    EXPECT_EQ(memo->document()->blockCount(), 701);
    m_form->TraceLine("after");
    EXPECT_EQ(memo->document()->blockCount(), 1);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("after"));
}

TEST_F(MainFormTest, FormHasMinimizeAsItsOnlyBorderIconAFixedSizeAndOpensInTheMiddleOfTheScreen)
{
    m_form->InitMainForm();
    Qt::WindowFlags flags = m_form->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint)) << "a close button ends tavrin behind the host's back";
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Without it the window manager draws its default buttons, close included.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_EQ(m_form->minimumSize(), QSize(631, 462));
    EXPECT_EQ(m_form->maximumSize(), QSize(631, 462));

    m_form->show();
    QApplication::processEvents();
    const QPoint middle = m_form->screen()->availableGeometry().center();
    const QPoint centre = m_form->frameGeometry().center();
    EXPECT_LE((centre - middle).manhattanLength(), 2) << "form at " << m_form->x() << "," << m_form->y();
}

TEST_F(MainFormTest, EveryTabShowsItsIconAtTheOneIconSize)
{
    m_form->InitMainForm();
    auto* pages = child<QTabWidget>("PControl");
    const QSize size = pages->iconSize();
    EXPECT_EQ(size, QSize(50, 50));
    for (int i = 0; i < pages->count(); ++i)
        EXPECT_EQ(pages->tabIcon(i).actualSize(size), size) << pages->widget(i)->objectName().toStdString();
}

TEST_F(MainFormTest, TraceShowsItsNewestLineAsLinesAreAppendedAndWhenDrawnAfterHiding)
{
    m_form->InitMainForm();
    auto* memo = child<QPlainTextEdit>("Memo_rx");
    // Drawn at once while the form shows.
    m_form->show();
    testsupport::clickThroughWindow(*child<QPushButton>("sbListState")); // the trace in view
    auto atNewestLine = [&] {
        QApplication::processEvents();
        QScrollBar* bar = memo->verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    };
    for (int i = 0; i < 120; ++i)
        m_form->TraceLine("0003FCFF TxCom1 " + std::to_string(i));
    EXPECT_TRUE(atNewestLine());
    m_form->TraceLine("0003FCFF RxCom1 last");
    EXPECT_TRUE(atNewestLine());

    // Kept while the form hides in the notification area, drawn whole when it shows
    // again, and followed from there on.
    m_form->hide();
    for (int i = 0; i < 120; ++i)
        m_form->TraceLine("hidden " + std::to_string(i));
    m_form->show();
    EXPECT_TRUE(atNewestLine());
    m_form->TraceLine("0003FCFF TxCom1 after");
    EXPECT_TRUE(atNewestLine());
}

TEST_F(MainFormTest, HiddenFormKeepsTraceAndStatusByTheirRulesAndDrawsThemWhenShown)
{
    m_form->InitMainForm();
    auto* memo = child<QPlainTextEdit>("Memo_rx");
    // The trace put in view, and the form hidden again in the notification area.
    m_form->show();
    testsupport::clickThroughWindow(*child<QPushButton>("sbListState"));
    m_form->hide();
    ASSERT_FALSE(m_form->isVisible());
    for (int i = 0; i < 702; ++i)
        m_form->TraceLine("line " + std::to_string(i));
    m_form->StatusText(1, "1 ms");
    m_form->StatusText(1, "2 ms");
    // Kept by the 700-line rule (emptied at the 702nd), nothing drawn.
    ASSERT_EQ(m_form->traceLines().lines(), std::vector<std::string>{"line 701"});
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    QList<QLabel*> panel = m_form->findChildren<QStatusBar*>().front()->findChildren<QLabel*>();
    ASSERT_FALSE(panel.empty());

    m_form->show();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("line 701"));
    bool shown = false;
    for (QLabel* label : panel)
        shown = shown || label->text() == QStringLiteral("2 ms");
    EXPECT_TRUE(shown);
    m_form->TraceLine("next");
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("line 701\nnext"));
}

TEST_F(MainFormTest, ListRefreshesAskedForInOneLoopTurnAreAppliedOnceAndLater)
{
    twoPorts();
    m_form->InitMainForm();
    auto* list = m_form->findChild<TerminalListView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowText(1, 2), QString::fromUtf8("关机"));
    changePorts(m_table, [](std::vector<TMComDcj>& ports) {
        ports[0].Terminals[1].LoginState = '1';
        ports[0].Terminals[1].WaiterName = "Wang";
    });
    m_form->SyncTerminalList();
    m_form->SyncTerminalList();
    EXPECT_EQ(list->rowText(1, 2), QString::fromUtf8("关机")) << "applied at the next loop turn, not at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(list->rowText(1, 1), QStringLiteral("Wang"));
    EXPECT_EQ(list->rowText(1, 2), QString::fromUtf8("开机"));
}

TEST_F(MainFormTest, WaitTimeFieldRefusesShortTimesAndWritesANewOne)
{
    m_form->InitMainForm();
    auto* field = child<QLineEdit>("Edt_time");
    EXPECT_EQ(field->text(), QStringLiteral("35"));
    child<QTabWidget>("PControl")->setCurrentIndex(1);
    EXPECT_EQ(field->text(), QStringLiteral("60"));

    field->setText(QStringLiteral("30"));
    m_form->Edt_timeExit();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, platform::text::utf8ToGbk("等待时间必须大于30毫秒"));
    EXPECT_EQ(m_table.WaitTimeSetting(), 60);

    field->setText(QStringLiteral("31"));
    m_form->Edt_timeExit();
    EXPECT_EQ(m_table.WaitTimeSetting(), 31);
    EXPECT_EQ(m_table.WaitTime(), 31.0);
    TerminalSettings reread;
    LoadSettings(m_folder / "tavrin.dat", reread);
    EXPECT_EQ(reread.waitTimeSetting, 31);
}

TEST_F(MainFormTest, WaitTimeFieldShowsTheStoredValueOnlyWhenTheFileHoldsOne)
{
    struct Case {
        const char* file; // the wait-time key's value; nullptr: key missing
        const char* atStart; // the field after set-up
        const char* onTestPage; // the field once the test page has been shown
    } cases[] = {
        {nullptr, "35", "60"},
        {"", "35", "60"},
        {"35", "35", "35"},
        {"45", "45", "45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(missing)");
        TearDown();
        fs::remove(m_folder / "tavrin.dat");
        {
            Tmystream file(m_folder / "tavrin.dat", Tmystream::Mode::ReadWrite);
            file.WriteSetting(settingKeyName(SettingKey::PortName), "Com1");
            if (c.file)
                file.WriteSetting(settingKeyName(SettingKey::AnswerWaitTime), c.file);
        }
        SetUp();
        m_form->InitMainForm();
        auto* field = child<QLineEdit>("Edt_time");
        EXPECT_EQ(field->text(), QString::fromUtf8(c.atStart));
        child<QTabWidget>("PControl")->setCurrentIndex(1);
        EXPECT_EQ(field->text(), QString::fromUtf8(c.onTestPage));
    }
}

TEST_F(MainFormTest, CloseStopsThePollingThreadAndRemovesTheIcon)
{
    m_form->InitMainForm();
    m_form->tray().ShowTrayIcon();
    int closed = 0;
    QObject::connect(m_form.get(), &TMainFrm::closed, [&] { ++closed; });
    m_form->close();
    EXPECT_TRUE(m_polling.shut);
    EXPECT_FALSE(m_tray.shown());
    EXPECT_EQ(closed, 1);
    // Should the program's end have been lost, the next close asks for it again.
    m_form->close();
    EXPECT_EQ(closed, 2);
}
