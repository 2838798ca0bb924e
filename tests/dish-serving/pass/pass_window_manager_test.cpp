// The pass screens on a real X display, as the kitchen's computer shows them: under a
// window manager (its title bars, borders and task bar) and without one, at the two
// screen sizes the shops run. What the X server says is what counts: where a window's
// frame and inside are, the work area the window manager leaves free, which window a
// dialog belongs to, its states and its title.

#include "tests/dish-serving/pass/CashierPeer.h"
#include "tests/dish-serving/pass/PassDatabase.h"
#include "tests/support/DisplayCase.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/WindowMouse.h"

#include "dish-serving/pass/PassDefinitions.h"
#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/pass/w_cc_xfmm.h"
#include "dish-serving/pass/w_mess.h"
#include "dish-serving/pass/w_xt_gqxx.h"
#include "dish-serving/pass/w_yesno.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/ResponseWindows.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <fstream>

using namespace quillet;

namespace {

using testsupport::text;

bool has(const std::vector<std::string>& states, const char* state)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

// Where a widget of a shown window is on the screen, from where the X server has the
// window's inside.
QRect onScreen(const QWidget& widget, const QRect& client)
{
    return QRect(client.topLeft() + widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
}

class PassUnderWindowManager : public pass_test::PassDatabase {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.ready());
        PassDatabase::SetUp();
        registerPassDefinitions();
        gs_infile = path("SETUP.CFG");
        std::ofstream(gs_infile) << "[CTSY]\nCTBM=01\n";
        gs_jglb = "价格类别";
        pass_test::cashierWrites("sample.sql");
        // More dish lines than the list shows, so it scrolls down as well as across.
        for (int xh = 10; xh < 50; ++xh)
            insert("cy_cpxf",
                {{"cydh", "202612160001000101"}, {"cpbm", "0012301000"}, {"xh", std::to_string(xh)},
                    {"zwmc", "宫保鸡丁"}, {"zzbz", "0"}, {"th", "101"}, {"ctbm", "01"}});
    }
    void TearDown() override
    {
        m_window.reset();
        PassDatabase::TearDown();
    }

    bool underWindowManager() const { return m_display.underWindowManager(); }
    std::string where() const { return m_display.where(); }
    QRect workArea() const { return m_display.workArea(); }

    // The pass window as start-up opens it, after its first refresh, once the window
    // manager has placed it and made it the active window.
    void openPassWindow()
    {
        m_window = std::make_unique<w_cc_main>();
        m_window->openWindow();
        m_window->timer();
        m_display.waitUntilActive(*m_window);
    }

    // The window's frame, title bar included, inside the work area; every shown control
    // inside the window, and every scroll bar of a shown list inside the work area.
    void expectFits(const QWidget& window, const std::string& what) const
    {
        const auto id = static_cast<std::uint32_t>(window.winId());
        const QRect frame = m_x.frameRect(id);
        const QRect client = m_x.clientRect(id);
        const std::string at = where() + " " + what + ": frame " + text(frame) + ", inside " + text(client)
            + ", work area " + text(workArea());
        EXPECT_TRUE(m_x.screen().contains(frame)) << at;
        EXPECT_TRUE(workArea().contains(frame)) << at;
        EXPECT_GE(client.top(), frame.top()) << at << ": the title bar is on the screen";
        EXPECT_EQ(client.size(), window.size()) << at;
        EXPECT_EQ(window.mapToGlobal(QPoint(0, 0)), client.topLeft()) << at << ": Qt has the window where it is";
        int bars = 0;
        for (const QWidget* control : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!control->isVisible())
                continue;
            EXPECT_TRUE(window.rect().contains(control->geometry()))
                << at << ": " << control->objectName().toStdString() << " at " << text(control->geometry());
            const auto* list = qobject_cast<const wp::DataWindow*>(control);
            for (const QScrollBar* bar : list
                    ? std::vector<const QScrollBar*>{list->horizontalScrollBar(), list->verticalScrollBar()}
                    : std::vector<const QScrollBar*>{}) {
                if (!bar->isVisible())
                    continue;
                ++bars;
                EXPECT_TRUE(workArea().contains(onScreen(*bar, client)))
                    << at << ": a scroll bar of " << control->objectName().toStdString() << " at "
                    << text(onScreen(*bar, client));
            }
        }
        EXPECT_GT(bars, 0) << at << ": the lists scroll";
    }

    testsupport::DisplayCase m_display;
    const testsupport::XWindowFacts& m_x = m_display.x();
    std::unique_ptr<w_cc_main> m_window;
};

TEST_F(PassUnderWindowManager, ThePassWindowsFrameIsOnTheScreenAndEveryViewFitsTheWorkArea)
{
    openPassWindow();
    const auto id = static_cast<std::uint32_t>(m_window->winId());
    const QRect frame = m_x.frameRect(id);
    const QRect client = m_x.clientRect(id);
    if (underWindowManager()) {
        EXPECT_NE(frame, client) << where() << ": the window manager framed the window";
        EXPECT_LT(frame.top(), client.top()) << where() << ": a title bar above the inside";
    } else {
        EXPECT_EQ(client, m_x.screen()) << where() << ": the window covers the screen, as designed";
        EXPECT_EQ(frame, client) << where();
    }
    EXPECT_EQ(m_x.title(id), "Quillet");
    EXPECT_FALSE(has(m_x.states(id), "_NET_WM_STATE_SKIP_TASKBAR")) << "the task bar lists the pass window";
    EXPECT_EQ(m_x.transientFor(id), 0u);

    const struct {
        wp::RadioButton* button;
        const char* view;
    } views[] = {{m_window->rb_1, "room map"}, {m_window->rb_2, "room list"}, {m_window->rb_4, "sold-out list"}};
    for (const auto& view : views) {
        testsupport::clickThroughWindow(*view.button);
        expectFits(*m_window, view.view);
    }
    const wp::DataWindow& lines = *m_window->dw_1;
    EXPECT_TRUE(lines.horizontalScrollBar()->isVisible() && lines.verticalScrollBar()->isVisible())
        << where() << ": the dish lines scroll both ways";
}

TEST_F(PassUnderWindowManager, TheSoldOutEditorFitsTheWorkAreaAndIsADialogOfThePassWindow)
{
    openPassWindow();
    testsupport::clickThroughWindow(*m_window->rb_4);
    wp::DataWindow& soldOut = *m_window->dw_4;
    ASSERT_GE(soldOut.rowCount(), 1);
    bool looked = false;
    testsupport::ModalAnswers answers([&](QWidget& modal) {
        auto* editor = dynamic_cast<w_xt_gqxx*>(&modal);
        if (!editor)
            return;
        m_display.waitUntilShown(*editor);
        const auto id = static_cast<std::uint32_t>(editor->winId());
        EXPECT_EQ(m_x.title(id), "今日沽清菜品");
        EXPECT_TRUE(has(m_x.states(id), "_NET_WM_STATE_SKIP_TASKBAR")) << where();
        EXPECT_EQ(m_x.transientFor(id), static_cast<std::uint32_t>(m_window->winId())) << where();
        if (underWindowManager()) {
            EXPECT_LT(m_x.frameRect(id).top(), m_x.clientRect(id).top()) << where() << ": it has its title bar";
        }
        expectFits(*editor, "sold-out editor");
        looked = true;
        QTest::keyClick(editor->windowHandle(), Qt::Key_Escape);
    });
    const QPoint firstRow = soldOut.visualRect(soldOut.model()->index(0, 0)).center();
    testsupport::doubleClickThroughWindow(*soldOut.viewport(), firstRow);
    EXPECT_TRUE(looked) << where() << ": the editor opened";
}

// What the X server says of a dialog while it is up.
struct DialogFacts {
    std::string name;
    std::string title;
    bool offTaskBar = false;
    bool ownedByOpener = false;
    bool onScreen = false;
    bool placedWhereQtHasIt = false;
};

TEST_F(PassUnderWindowManager, TheQuestionTheNoticeThePromptAndItsBoxAreTitledDialogsOffTheTaskBar)
{
    insert("xt_yhzl", {{"yhbh", "002"}, {"yhxm", "李四"}, {"yhmm", "right"}});
    openPassWindow();
    std::vector<DialogFacts> seen;
    QPointer<QWidget> opener = m_window.get();
    const auto look = [&](QWidget& dialog, QWidget* owner) {
        m_display.waitUntilShown(dialog);
        const auto id = static_cast<std::uint32_t>(dialog.winId());
        const QRect frame = m_x.frameRect(id);
        seen.push_back(
            {dialog.objectName().toStdString(), m_x.title(id), has(m_x.states(id), "_NET_WM_STATE_SKIP_TASKBAR"),
                owner && m_x.transientFor(id) == static_cast<std::uint32_t>(owner->winId()), workArea().contains(frame),
                dialog.mapToGlobal(QPoint(0, 0)) == m_x.clientRect(id).topLeft()});
    };
    int promptTurns = 0;
    testsupport::ModalAnswers answers([&](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            box->setObjectName(QStringLiteral("message box"));
            look(*box, opener);
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        } else if (auto* prompt = dynamic_cast<w_cc_xfmm*>(&modal)) {
            // A wrong password brings the box, owned by the prompt; then Esc.
            if (promptTurns++ == 0) {
                look(*prompt, m_window.get());
                opener = prompt;
                testsupport::typeToWindow(prompt->windowHandle(), "wrong", true);
            } else {
                QTest::keyClick(prompt->windowHandle(), Qt::Key_Escape);
            }
        } else if (auto* window = dynamic_cast<wp::Window*>(&modal)) {
            // Up until the test has looked: neither answers by itself meanwhile.
            window->timerStart(0);
            look(*window, m_window.get());
            window->close();
        }
    });
    gs_find.sname = "选择需要的操作";
    gs_find.sfilter = "已出品";
    gs_find.wtitle = "未出品";
    w_yesno question;
    wp::openResponse(question);
    gs_find.sname = "宫保鸡丁 出品登记成功!!!";
    w_mess notice;
    wp::openResponse(notice);
    testsupport::clickThroughWindow(*m_window->cb_esc);

    const std::vector<std::pair<std::string, std::string>> expected{{"w_yesno", "选择需要的操作"},
        {"w_mess", "消费信息显示"}, {"w_cc_xfmm", "输入密码"}, {"message box", "系统信息"}};
    ASSERT_EQ(seen.size(), expected.size()) << where();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const DialogFacts& dialog = seen[i];
        const std::string at = where() + " " + dialog.name;
        EXPECT_EQ(dialog.name, expected[i].first) << at;
        EXPECT_EQ(dialog.title, expected[i].second) << at;
        EXPECT_TRUE(dialog.offTaskBar) << at << ": not listed in the task bar on its own";
        EXPECT_TRUE(dialog.ownedByOpener) << at << ": a dialog of the window that opened it";
        EXPECT_TRUE(dialog.onScreen) << at;
        EXPECT_TRUE(dialog.placedWhereQtHasIt) << at << ": its drop-down lists open where Qt has the window";
    }
    EXPECT_TRUE(m_window->isVisible()) << "left with Esc, the pass window stays";
}

// The pass window destroyed while it is shown, has the keyboard and a scanner is half-way
// through a code (start-up deletes it only once it has closed, but whoever owns it may
// delete it at any time): Qt closes it from its own destructor, and the window goes
// without running any of its handlers on what is left of it.
TEST_F(PassUnderWindowManager, ThePassWindowDestroyedWhileShownWithAScanHalfTypedGoesQuietly)
{
    openPassWindow();
    ASSERT_EQ(QApplication::activeWindow(), m_window.get()) << where();
    ASSERT_EQ(QApplication::focusWidget(), m_window->sle_tm) << where();
    // The first half of a ten-character code, each key to the window with the keyboard.
    for (const char c : std::string("00123")) {
        QWindow* window = QGuiApplication::focusWindow();
        ASSERT_NE(window, nullptr) << where();
        QTest::keyClick(window, c);
    }
    ASSERT_EQ(m_window->sle_tm->text(), "00123") << where();
    ASSERT_TRUE(m_window->isVisible());
    m_window.reset();
    // Whatever the window left queued (its timers, the change watch's news) would run now.
    QTest::qWait(500);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << where() << ": no box opened for the half code";
}

} // namespace
