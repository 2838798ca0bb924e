// The pass window worked as a cook works it: clicks given to the window at a point (Qt's
// own hit-testing picks the widget), keys given to the window that has the keyboard, and
// a scanner that types a code's ten characters and Enter within a few milliseconds,
// whatever window is up.

#include "tests/dish-serving/pass/ServingDatabase.h"

#include "tests/support/WindowMouse.h"

#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/pass/w_mess.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/DropDownListBox.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/ResponseWindows.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

const std::string kOrder = "202612160000000123";

// The standard modal response windows, each window's name and notice text recorded.
class WatchedResponseWindows : public wp::ResponseWindows {
public:
    WatchedResponseWindows()
        : m_install(*this)
    {
    }
    void run(wp::Window& window) override
    {
        // A notice shows gs_find.sname as it opens.
        opened.push_back(window.name() + (dynamic_cast<w_mess*>(&window) ? " " + gs_find.sname : ""));
        ++m_open;
        wp::ResponseWindows::standard().run(window);
        --m_open;
    }
    bool noneOpen() const { return m_open == 0; }
    std::vector<std::string> opened;

private:
    int m_open = 0;
    wp::ScopedInstall<wp::ResponseWindows> m_install;
};

// Keys as a scanner sends them: each at its own time, to the window that has the keyboard
// at that moment (the one the window system would give it to), one per turn of the loop.
class Scanner {
public:
    // The code's characters and Enter, 1 ms apart, from `at` milliseconds on.
    void scanAt(int at, const std::string& code)
    {
        for (std::size_t i = 0; i <= code.size(); ++i) {
            const char c = i < code.size() ? code[i] : '\r';
            QTimer::singleShot(at + static_cast<int>(i), Qt::PreciseTimer, [this, c] { press(c); });
        }
        m_pending += static_cast<int>(code.size()) + 1;
    }
    bool done() const { return m_pending == 0; }
    int lost() const { return m_lost; }

private:
    void press(char c)
    {
        --m_pending;
        QWindow* window = QGuiApplication::focusWindow();
        if (!window) {
            ++m_lost;
            return;
        }
        if (c == '\r')
            QTest::keyClick(window, Qt::Key_Return);
        else
            QTest::keyClick(window, c);
    }
    int m_pending = 0;
    int m_lost = 0;
};

class PassMouse : public pass_test::ServingDatabase {
protected:
    void SetUp() override
    {
        ServingDatabase::SetUp();
        gs_infile = path("SETUP.CFG"); // missing: restaurant "01"
        for (const char* cpbm : {"CP10025", "CP10026"})
            insert("cy_cpzl", {{"cpbm", cpbm}, {"ctbm", "01"}, {"zwmc", cpbm}, {"gqbz", "0"}});
        insert("cy_bfmc", {{"ctbm", "01"}, {"th", "A01"}, {"mc", "一号"}, {"zt00", "OC"}});
        order(kOrder, "0", "A01");
        dishLine(kOrder, "005", "CP10025", "清蒸鱼");
        dishLine(kOrder, "006", "CP10026", "红烧肉");
        dishLine(kOrder, "007", "CP10026", "红烧肉", "1");
        m_window.openWindow();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_window.timer();
    }
    QWindow* window() { return m_window.windowHandle(); }
    long rowOf(const std::string& xh) const
    {
        for (long row = 1; row <= m_window.dw_1->rowCount(); ++row) {
            if (m_window.dw_1->getItemString(row, "xh") == xh)
                return row;
        }
        return 0;
    }
    // A click on a line of the dish list, at the centre of its first cell.
    void clickDishLine(long row)
    {
        wp::DataWindow& list = *m_window.dw_1;
        const QRect cell = list.visualRect(list.model()->index(static_cast<int>(row - 1), 0));
        testsupport::clickThroughWindow(*list.viewport(), cell.center());
    }

    wp::FixedScreen m_screen{wp::Environment{1024, 768}};
    w_cc_main m_window;
};

} // namespace

TEST_F(PassMouse, AClickOnADishLineThenIntoTheBarcodeFieldAndAScanServesTheLine)
{
    wp::ScriptedResponseWindows windows;
    wp::ScriptedMessageBoxes boxes;
    const long row = rowOf("005");
    ASSERT_GE(row, 1);
    clickDishLine(row);
    EXPECT_EQ(QApplication::focusWidget(), m_window.dw_1);
    EXPECT_EQ(m_window.dw_1->getRow(), row);

    testsupport::clickThroughWindow(*m_window.sle_tm);
    ASSERT_EQ(QApplication::focusWidget(), m_window.sle_tm) << "the click reaches the barcode field";
    testsupport::typeToWindow(window(), "1230510025", true);
    EXPECT_EQ(servedFlag(kOrder, "005", "CP10025"), "1");
    EXPECT_EQ(windows.opened(), (std::vector<std::string>{"w_mess"}));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(m_window.sle_tm->text(), "");
}

TEST_F(PassMouse, TheExitButtonAndTheFilterListsAnswerTheirClicks)
{
    wp::ScriptedResponseWindows windows;
    testsupport::clickThroughWindow(*m_window.cb_esc);
    EXPECT_EQ(windows.opened(), (std::vector<std::string>{"w_cc_xfmm"})) << "the password prompt";
    EXPECT_TRUE(m_window.isVisible()) << "no password given";

    // 出品状态: the click opens its items, a click on one picks it.
    wp::DropDownListBox& states = *m_window.ddlb_zt;
    testsupport::clickThroughWindow(states);
    ASSERT_TRUE(states.view()->isVisible()) << "the items are open";
    QAbstractItemView& items = *states.view();
    const QModelIndex unserved = items.model()->index(states.findItem("未出品") - 1, 0);
    testsupport::clickThroughWindow(*items.viewport(), items.visualRect(unserved).center());
    EXPECT_FALSE(items.isVisible());
    EXPECT_EQ(states.text(), "未出品");
    EXPECT_EQ(m_window.dw_1->rowCount(), 2) << "the served line is filtered out";

    for (wp::DropDownListBox* list : {m_window.ddlb_qw, m_window.ddlb_ft}) {
        testsupport::clickThroughWindow(*list);
        EXPECT_TRUE(list->view()->isVisible()) << list->name();
        list->hidePopup();
    }
    for (wp::RadioButton* view : {m_window.rb_2, m_window.rb_4, m_window.rb_1}) {
        testsupport::clickThroughWindow(*view);
        EXPECT_TRUE(view->isChecked()) << view->name();
    }
}

TEST_F(PassMouse, TwoScansInQuickSuccessionServeBothLinesWithANoticeEach)
{
    WatchedResponseWindows windows;
    wp::ScriptedMessageBoxes boxes;
    testsupport::clickThroughWindow(*m_window.sle_tm);
    ASSERT_EQ(QApplication::focusWidget(), m_window.sle_tm);
    Scanner scanner;
    scanner.scanAt(0, "1230510025");
    // The second dish leaves the pass while the first one's notice is up.
    scanner.scanAt(300, "1230610026");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return scanner.done() && windows.noneOpen() && windows.opened.size() >= 2; }, 20000));
    EXPECT_EQ(scanner.lost(), 0);
    EXPECT_EQ(servedFlag(kOrder, "005", "CP10025"), "1");
    EXPECT_EQ(servedFlag(kOrder, "006", "CP10026"), "1");
    EXPECT_EQ(
        windows.opened, (std::vector<std::string>{"w_mess 清蒸鱼 出品登记成功!!!", "w_mess 红烧肉 出品登记成功!!!"}));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(m_window.sle_tm->text(), "");
    EXPECT_EQ(m_window.timerPeriod(), 30.0);
}
