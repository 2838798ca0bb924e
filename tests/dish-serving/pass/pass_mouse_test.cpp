// The pass window worked as a cook works it: clicks given to the window at a point (Qt's
// own hit-testing picks the widget), keys given to the window that has the keyboard, and
// a scanner that types a code's ten characters and Enter within a few milliseconds,
// whatever window is up.

#include "tests/dish-serving/pass/CashierPeer.h"
#include "tests/dish-serving/pass/PassInput.h"
#include "tests/dish-serving/pass/ServingDatabase.h"

#include "tests/support/ModalAnswers.h"
#include "tests/support/WindowMouse.h"

#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/pass/w_cc_xfmm.h"
#include "dish-serving/pass/w_mess.h"
#include "dish-serving/pass/w_xt_gqxx.h"
#include "dish-serving/pass/w_yesno.h"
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
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillet;
using namespace pass_test;

namespace {

const std::string kOrder = "202612160000000123";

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
    // The writes run beside the window: this waits until what was asked has been written
    // and its notice or box has come and gone.
    void settle()
    {
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return !m_window.servingInHand() && !QApplication::activeModalWidget(); }, 30000));
    }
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
        testsupport::clickThroughWindow(*m_window.dw_1->viewport(), rowPoint(*m_window.dw_1, row));
    }
    void pick(wp::DropDownListBox& list, const std::string& item)
    {
        list.setCurrentIndex(list.findItem(item) - 1);
        emit list.activated(list.currentIndex());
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
    settle();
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

TEST_F(PassMouse, ADoubleClickOnTheLastUnservedLineAnsweredServedServesThatLineAloneAndAsksOnce)
{
    WatchedResponseWindows windows;
    wp::ScriptedMessageBoxes boxes;
    ModalGuard guard;
    pick(*m_window.ddlb_zt, "未出品");
    wp::DataWindow& lines = *m_window.dw_1;
    ASSERT_EQ(lines.rowCount(), 2);
    const long last = lines.rowCount();
    const std::string served = lines.getItemString(last, "xh");
    const std::string other = lines.getItemString(1, "xh");
    const auto flagOf
        = [&](const std::string& xh) { return servedFlag(kOrder, xh, xh == "005" ? "CP10025" : "CP10026"); };
    // The cook clicks where the first answer is, each time a question comes up.
    testsupport::ModalAnswers answers([](QWidget& modal) {
        if (auto* question = dynamic_cast<w_yesno*>(&modal))
            clickFirstAnswer(*question);
        else if (auto* notice = dynamic_cast<w_mess*>(&modal))
            QTest::keyClick(notice->windowHandle(), Qt::Key_Escape);
    });
    testsupport::doubleClickThroughWindow(*lines.viewport(), rowPoint(lines, last));
    settle();
    const std::string name = served == "005" ? "清蒸鱼" : "红烧肉";
    EXPECT_EQ(windows.opened, (std::vector<std::string>{"w_yesno", "w_mess " + name + " 出品登记成功!!!"}));
    EXPECT_EQ(flagOf(served), "1");
    EXPECT_EQ(flagOf(other), "0") << "a line nobody touched";
    EXPECT_TRUE(boxes.shown().empty());

    // The list answers the mouse as before: a click makes a line current, and the next
    // double-click asks about that line, once.
    ASSERT_EQ(lines.rowCount(), 1);
    clickDishLine(1);
    EXPECT_EQ(lines.getRow(), 1);
    windows.opened.clear();
    testsupport::doubleClickThroughWindow(*lines.viewport(), rowPoint(lines, 1));
    settle();
    EXPECT_EQ(windows.opened.size(), 2u) << "the question and its notice";
    EXPECT_EQ(flagOf(other), "1");
}

TEST_F(PassMouse, ADoubleClickBelowTheLastLineAsksAboutTheCurrentLineOnce)
{
    WatchedResponseWindows windows;
    ModalGuard guard;
    wp::DataWindow& lines = *m_window.dw_1;
    clickDishLine(rowOf("006"));
    testsupport::ModalAnswers answers([](QWidget& modal) {
        if (auto* question = dynamic_cast<w_yesno*>(&modal))
            QTest::keyClick(question->windowHandle(), Qt::Key_Escape);
    });
    const QPoint below(10, lines.viewport()->height() - 5);
    ASSERT_FALSE(lines.indexAt(below).isValid());
    testsupport::doubleClickThroughWindow(*lines.viewport(), below);
    settle();
    EXPECT_EQ(windows.opened, (std::vector<std::string>{"w_yesno"}));
    EXPECT_EQ(servedFlag(kOrder, "006", "CP10026"), "0");
}

TEST_F(PassMouse, TheSoldOutEditorOpenedFromTheLastRowAndSavedOpensOnce)
{
    run("UPDATE cy_cpzl SET gqbz = '1'");
    gs_jglb = "价格类别";
    testsupport::clickThroughWindow(*m_window.rb_4);
    wp::DataWindow& soldOut = *m_window.dw_4;
    ASSERT_EQ(soldOut.rowCount(), 2);
    WatchedResponseWindows windows;
    ModalGuard guard;
    // In the editor the cook removes the last dish and saves with F5; a second editor
    // would be left with Esc.
    int editorTurns = 0;
    testsupport::ModalAnswers answers([&](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            testsupport::clickThroughWindow(*box->button(QMessageBox::Yes));
        } else if (auto* editor = dynamic_cast<w_xt_gqxx*>(&modal)) {
            if (windows.opened.size() > 1)
                QTest::keyClick(editor->windowHandle(), Qt::Key_Escape);
            else if (editorTurns++ == 0)
                testsupport::doubleClickThroughWindow(*editor->dw_2->viewport(), rowPoint(*editor->dw_2, 2));
            else
                typeToFocusWindow("", Qt::Key_F5);
        }
    });
    testsupport::doubleClickThroughWindow(*soldOut.viewport(), rowPoint(soldOut, 2));
    EXPECT_EQ(windows.opened, (std::vector<std::string>{"w_xt_gqxx"}));
    EXPECT_EQ(soldOut.rowCount(), 1) << "saved, and read again after the editor closed";
    EXPECT_EQ(read("SELECT COUNT(*) FROM cy_cpzl WHERE gqbz = '1'"), "1");
}

TEST_F(PassMouse, AfterAMessageBoxTheKeysTypedNextReachThePromptThatOpenedIt)
{
    insert("xt_yhzl", {{"yhbh", "001"}, {"yhxm", "张三"}, {"yhmm", "abc"}});
    enum class Then { RightPassword, Esc };
    for (const Then then : {Then::Esc, Then::RightPassword}) {
        SCOPED_TRACE(then == Then::Esc ? "Esc" : "the right password");
        WatchedResponseWindows windows;
        ModalGuard guard;
        std::vector<std::string> boxes;
        int promptTurns = 0;
        testsupport::ModalAnswers answers([&](QWidget& modal) {
            if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
                boxes.push_back(box->text().toStdString());
                typeToFocusWindow("", Qt::Key_Return);
            } else if (dynamic_cast<w_cc_xfmm*>(&modal)) {
                // First a wrong password; back from the box, the retry from the keyboard.
                if (promptTurns++ == 0)
                    typeToFocusWindow("abd", Qt::Key_Return);
                else if (then == Then::Esc)
                    typeToFocusWindow("", Qt::Key_Escape);
                else
                    typeToFocusWindow("abc", Qt::Key_Return);
            }
        });
        testsupport::clickThroughWindow(*m_window.cb_esc);
        EXPECT_EQ(windows.opened, (std::vector<std::string>{"w_cc_xfmm"}));
        EXPECT_EQ(boxes, (std::vector<std::string>{"密码错误，请重新输入!!!"}));
        EXPECT_EQ(promptTurns, 2);
        EXPECT_EQ(m_window.isVisible(), then == Then::Esc);
    }
}

TEST_F(PassMouse, AfterTheNotFoundBoxTheNextScanServesItsLine)
{
    ModalGuard guard;
    WatchedResponseWindows windows;
    std::vector<std::string> boxes;
    testsupport::ModalAnswers answers([&](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            boxes.push_back(box->text().toStdString());
            typeToFocusWindow("", Qt::Key_Return);
        }
    });
    Scanner scanner;
    scanner.scanAt(0, "1230710026"); // the served line
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanner.done() && boxes.size() == 1 && windows.noneOpen(); }, 20000));
    // The keyboard is back in the pass window (the window system's activation comes a turn
    // of the loop after the box has gone).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::activeModalWidget() == nullptr && QGuiApplication::focusWindow() == window(); },
        20000));
    scanner.scanAt(0, "1230510025");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return scanner.done() && windows.opened.size() == 1 && windows.noneOpen(); }, 20000));
    EXPECT_EQ(scanner.lost(), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"未找到对应的点菜单!!!"}));
    EXPECT_EQ(servedFlag(kOrder, "005", "CP10025"), "1");
}

TEST_F(PassMouse, AScanAfterAClickOnAListServesItsLineAndTheArrowsStillMoveTheList)
{
    struct Case {
        const char* clicked;
        wp::RadioButton* w_cc_main::*view;
        wp::DataWindow* w_cc_main::*list;
    } cases[] = {
        {"a dish line", &w_cc_main::rb_1, &w_cc_main::dw_1},
        {"a map cell", &w_cc_main::rb_1, &w_cc_main::dw_00},
        {"an order", &w_cc_main::rb_2, &w_cc_main::dw_2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        run("UPDATE cy_cpxf SET zzbz = '0' WHERE xh = '005'");
        testsupport::clickThroughWindow(*(m_window.*c.view));
        m_window.timerStart(0); // no refresh gives the barcode field the focus meanwhile
        wp::DataWindow& list = *(m_window.*c.list);
        ASSERT_GE(list.rowCount(), 1);
        testsupport::clickThroughWindow(*list.viewport(), rowPoint(list, 1));
        ASSERT_EQ(QApplication::focusWidget(), &list) << "the list takes the keyboard for its arrows";
        WatchedResponseWindows windows;
        wp::ScriptedMessageBoxes boxes;
        Scanner scanner;
        scanner.scanAt(0, "1230510025");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return scanner.done() && windows.noneOpen() && !windows.opened.empty(); }, 20000));
        EXPECT_EQ(scanner.lost(), 0);
        EXPECT_EQ(servedFlag(kOrder, "005", "CP10025"), "1");
        EXPECT_EQ(windows.opened, (std::vector<std::string>{"w_mess 清蒸鱼 出品登记成功!!!"}));
        EXPECT_TRUE(boxes.shown().empty());
    }
    // A list with the keyboard still moves its row with the arrows.
    testsupport::clickThroughWindow(*m_window.rb_1);
    m_window.timerStart(0);
    wp::DataWindow& lines = *m_window.dw_1;
    ASSERT_GE(lines.rowCount(), 2);
    clickDishLine(1);
    QTest::keyClick(window(), Qt::Key_Down);
    EXPECT_EQ(lines.getRow(), 2);
    EXPECT_EQ(QApplication::focusWidget(), &lines);
}

namespace {

// The cashier's order of add_order.sql: two lines of 12:06, before the lines of 12:30.
const std::string kCashiersOrder = "202612160001000103";

class PassRowKeys : public PassMouse {
protected:
    void SetUp() override
    {
        PassMouse::SetUp();
        for (const char* cpbm : {"0045601000", "0012301000"})
            insert("cy_cpzl", {{"cpbm", cpbm}, {"ctbm", "01"}, {"zwmc", cpbm}, {"gqbz", "0"}});
        run("UPDATE cy_cpxf SET rq = '20261216', sj = '12:30'");
        m_window.timer();
    }
    // A day with `lines` more open lines, after those of the test's order.
    void moreOpenLines(int lines)
    {
        if (lines == 0)
            return;
        run("INSERT INTO cy_ctxf (cydh, jzbz) VALUES ('202612160000009999', '0')");
        run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
            " INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, zzbz, rq, sj)"
            " SELECT '202612160000009999', 'CP10026', printf('%05d', i), '红烧肉', '0', '20261216', '13:00' FROM n",
            {static_cast<std::int64_t>(lines)});
        m_window.timer();
    }
    std::string keyOf(long row) const
    {
        const wp::DataWindow& lines = *m_window.dw_1;
        return lines.getItemString(row, "cydh") + "/" + lines.getItemString(row, "xh") + "/"
            + lines.getItemString(row, "cpbm");
    }
    long rowOfKey(const std::string& key) const
    {
        for (long row = 1; row <= m_window.dw_1->rowCount(); ++row) {
            if (keyOf(row) == key)
                return row;
        }
        return 0;
    }
    // The rows shown selected, as the list draws them.
    std::vector<long> drawnSelected()
    {
        QApplication::processEvents();
        const QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
        std::vector<long> rows;
        for (long row = 1; row <= m_window.dw_1->rowCount(); ++row) {
            if (m_window.dw_1->isSelected(row) || m_window.dw_1->drawnCell(row, "zwmc").background == highlight)
                rows.push_back(row);
        }
        return rows;
    }
    std::string servedCount() { return read("SELECT COUNT(*) FROM cy_cpxf WHERE zzbz = '1'"); }
};

struct DayCase {
    const char* day;
    int moreLines;
};
const DayCase kDays[] = {{"a short day", 0}, {"5,000 more open lines", 5000}};

} // namespace

TEST_F(PassRowKeys, ADoubleClickWhoseClicksTheRefreshSplitsServesTheLineFirstClicked)
{
    for (const DayCase& day : kDays) {
        SCOPED_TRACE(day.day);
        ASSERT_NO_FATAL_FAILURE(moreOpenLines(day.moreLines));
        wp::DataWindow& lines = *m_window.dw_1;
        const std::string clicked = keyOf(1);
        ASSERT_EQ(clicked, kOrder + "/005/CP10025") << "清蒸鱼 is line 1";
        const std::string servedBefore = servedCount();
        WatchedResponseWindows windows;
        ModalGuard guard;
        std::string askedAbout;
        std::vector<long> selectedWhileAsked;
        long clickedRowWhileAsked = 0;
        testsupport::ModalAnswers answers([&](QWidget& modal) {
            if (auto* question = dynamic_cast<w_yesno*>(&modal)) {
                askedAbout = keyOf(lines.getRow());
                clickedRowWhileAsked = rowOfKey(clicked);
                selectedWhileAsked = drawnSelected();
                clickFirstAnswer(*question);
            } else if (auto* notice = dynamic_cast<w_mess*>(&modal)) {
                QTest::keyClick(notice->windowHandle(), Qt::Key_Escape);
            }
        });
        // Between the two clicks the 30-second refresh brings the cashier's new order,
        // whose two lines come before the one clicked.
        testsupport::doubleClickThroughWindow(*lines.viewport(), rowPoint(lines, 1), [&] {
            pass_test::cashierWrites("add_order.sql");
            m_window.timer();
            ASSERT_EQ(keyOf(3), clicked);
        });
        settle();
        EXPECT_EQ(askedAbout, clicked);
        EXPECT_EQ(selectedWhileAsked, (std::vector<long>{clickedRowWhileAsked})) << "the line asked about is shown";
        EXPECT_EQ(windows.opened, (std::vector<std::string>{"w_yesno", "w_mess 清蒸鱼 出品登记成功!!!"}));
        EXPECT_EQ(servedFlag(kOrder, "005", "CP10025"), "1");
        EXPECT_EQ(servedFlag(kCashiersOrder, "001", "0045601000"), "0") << "the line now under the pointer";
        EXPECT_EQ(std::stoi(servedCount()), std::stoi(servedBefore) + 1) << "no other line changed";
        // Ready for the next day: the cashier's order gone, the line unserved again.
        run("DELETE FROM cy_cpxf WHERE cydh = ?", {kCashiersOrder});
        run("DELETE FROM cy_ctxf WHERE cydh = ?", {kCashiersOrder});
        run("UPDATE cy_cpxf SET zzbz = '0' WHERE cydh = ? AND xh = '005'", {kOrder});
        m_window.timer();
    }
}

TEST_F(PassRowKeys, ADoubleClickOnALineThatTheRefreshBetweenItsClicksTookAwayAsksNothing)
{
    wp::DataWindow& lines = *m_window.dw_1;
    WatchedResponseWindows windows;
    ModalGuard guard;
    testsupport::ModalAnswers answers([&](QWidget& modal) {
        if (auto* question = dynamic_cast<w_yesno*>(&modal))
            clickFirstAnswer(*question);
    });
    const std::string servedBefore = servedCount();
    // The order is settled meanwhile, and the cashier's new one takes its place.
    testsupport::doubleClickThroughWindow(*lines.viewport(), rowPoint(lines, 1), [&] {
        run("UPDATE cy_ctxf SET jzbz = '8' WHERE cydh = ?", {kOrder});
        pass_test::cashierWrites("add_order.sql");
        m_window.timer();
        ASSERT_EQ(lines.getItemString(1, "cydh"), kCashiersOrder);
    });
    settle();
    EXPECT_TRUE(windows.opened.empty()) << "no question for a line nobody clicked";
    EXPECT_EQ(servedCount(), servedBefore);
}

TEST_F(PassRowKeys, AfterARefreshTheCurrentLineIsTheOneSelectedWhereverItStands)
{
    struct Case {
        const char* rule;
        long clicked;
        bool newOrder; // the refresh brings the cashier's order, before the clicked line
    } cases[] = {
        {"line 1, the refresh brings nothing new", 1, false},
        {"line 1, the refresh puts two lines before it", 1, true},
        {"line 2, the refresh brings nothing new", 2, false},
    };
    for (const DayCase& day : kDays) {
        ASSERT_NO_FATAL_FAILURE(moreOpenLines(day.moreLines));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(day.day) + ", " + c.rule);
            clickDishLine(c.clicked);
            const std::string key = keyOf(c.clicked);
            ASSERT_EQ(drawnSelected(), (std::vector<long>{c.clicked})) << "the click selects";
            if (c.newOrder)
                pass_test::cashierWrites("add_order.sql");
            m_window.timer();
            const long now = rowOfKey(key);
            ASSERT_EQ(now, c.clicked + (c.newOrder ? 2 : 0));
            EXPECT_EQ(m_window.dw_1->getRow(), now) << "the current line is kept";
            EXPECT_EQ(drawnSelected(), (std::vector<long>{now})) << "exactly the current line is shown selected";
            run("DELETE FROM cy_cpxf WHERE cydh = ?", {kCashiersOrder});
            run("DELETE FROM cy_ctxf WHERE cydh = ?", {kCashiersOrder});
            m_window.timer();
        }
    }
}
