// The pass window's serving, drill-down and exit handlers over the shipped schema, with
// every dialog answered through the response-window seam.

#include "tests/dish-serving/pass/ServingDatabase.h"
#include "tests/support/WindowMouse.h"

#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/pass/w_cc_xfmm.h"
#include "dish-serving/pass/w_mess.h"
#include "dish-serving/pass/w_xt_gqxx.h"
#include "dish-serving/pass/w_yesno.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/ResponseWindows.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

const std::string kOrderA = "202612160000000123";
const std::string kOrderB = "202612160000001123";

void clickCell(wp::DataWindow& list, long row, int column, bool twice = false)
{
    QApplication::processEvents();
    const QRect cell = list.visualRect(list.model()->index(static_cast<int>(row - 1), column));
    if (twice)
        testsupport::doubleClickThroughWindow(*list.viewport(), cell.center());
    else
        testsupport::clickThroughWindow(*list.viewport(), cell.center());
    QApplication::processEvents();
}

long rowOf(const wp::DataWindow& list, const std::string& cydh, const std::string& xh)
{
    for (long row = 1; row <= list.rowCount(); ++row) {
        if (list.getItemString(row, "cydh") == cydh && list.getItemString(row, "xh") == xh)
            return row;
    }
    return 0;
}

class PassServing : public pass_test::ServingDatabase {
protected:
    void SetUp() override
    {
        ServingDatabase::SetUp();
        gs_infile = path("SETUP.CFG"); // missing: restaurant "01"
        gs_jglb = "价格类别";
        for (const char* cpbm : {"CP10025", "CP10026", "XX10025"})
            insert("cy_cpzl", {{"cpbm", cpbm}, {"ctbm", "01"}, {"zwmc", cpbm}, {"gqbz", "0"}});
        insert("cy_bfmc", {{"ctbm", "01"}, {"th", "A01"}, {"mc", "一号"}, {"zt00", "OC"}});
        order(kOrderA, "0", "A01");
        dishLine(kOrderA, "005", "CP10025", "清蒸鱼");
        dishLine(kOrderA, "006", "CP10025", "清蒸鱼");
        dishLine(kOrderA, "007", "CP10026", "红烧肉");
        dishLine(kOrderA, "008", "CP10026", "红烧肉", "1");
        m_window.openWindow();
        m_window.wf_dw_find();
    }
    void scan(const std::string& text)
    {
        m_window.sle_tm->setFocus();
        QTest::keyClicks(m_window.sle_tm, QString::fromStdString(text));
        QTest::keyClick(m_window.sle_tm, Qt::Key_Return);
        settle();
    }
    // The writes run beside the window: this waits until what was asked has been written
    // and its notice or box shown (as the dialog seams answer them).
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_window.servingInHand(); }, 60000));
    }
    void doubleClickCurrentLine()
    {
        m_window.dw_1_doubleclicked(0, "");
        settle();
    }
    // Each notice's text, with the pass window's timer as the notice found it.
    void recordNotice(wp::ScriptedResponseWindows& windows)
    {
        windows.script([this](wp::Window& window) {
            m_notices.push_back(dynamic_cast<w_mess&>(window).st_mc->text());
            m_timerStoppedInDialogs = m_timerStoppedInDialogs && !m_window.timerRunning();
        });
    }
    void expectTimerAt30s() { EXPECT_EQ(m_window.timerPeriod(), 30.0); }
    // The serving question answered by a click on its first choice.
    static void answerTheQuestionServed(wp::ScriptedResponseWindows& windows)
    {
        windows.script([](wp::Window& window) {
            auto& yesno = dynamic_cast<w_yesno&>(window);
            QApplication::processEvents();
            const QRect first = yesno.dw_1->visualRect(yesno.dw_1->model()->index(0, 0));
            testsupport::clickThroughWindow(*yesno.dw_1->viewport(), first.center());
        });
    }

    // A cashier's connection in the middle of writing order A: it holds the database's
    // lock until it rolls back.
    static void startWritingOrderA(wp::Transaction& cashier)
    {
        fillProfile(cashier);
        ASSERT_EQ(cashier.connect(), 0);
        ASSERT_NE(cashier.execute("UPDATE cy_ctxf SET bz = 'being written' WHERE cydh = ?", {kOrderA}), -1);
    }

    // Message boxes answered by their default button, `onShow` run as each comes up.
    class AnsweredBoxes : public wp::MessageBoxes {
    public:
        explicit AnsweredBoxes(std::function<void(const wp::MessageBoxRequest&)> onShow)
            : m_onShow(std::move(onShow))
            , m_install(*this)
        {
        }
        int show(const wp::MessageBoxRequest& request) override
        {
            shown.push_back(request);
            m_onShow(request);
            return request.defaultButton;
        }
        std::vector<wp::MessageBoxRequest> shown;

    private:
        std::function<void(const wp::MessageBoxRequest&)> m_onShow;
        wp::ScopedInstall<wp::MessageBoxes> m_install;
    };

    wp::FixedScreen m_screen{wp::Environment{800, 600}};
    w_cc_main m_window;
    std::vector<std::string> m_notices;
    bool m_timerStoppedInDialogs = true;
};

} // namespace

TEST_F(PassServing, AScannedBarcodeServesItsLineAndTheNoticeConfirmsIt)
{
    for (const char* scanned : {"1230510025", "  1230510025  ", "123051002599"}) {
        run("UPDATE cy_cpxf SET zzbz = '0', chsj = '催菜' WHERE xh = '005'");
        m_notices.clear();
        wp::ScriptedResponseWindows windows;
        wp::ScriptedMessageBoxes boxes;
        recordNotice(windows);
        scan(scanned);
        EXPECT_EQ(servedFlag(kOrderA, "005", "CP10025"), "1") << scanned;
        EXPECT_EQ(remark(kOrderA, "005", "CP10025"), "");
        EXPECT_EQ(servedFlag(kOrderA, "006", "CP10025"), "0");
        EXPECT_EQ(m_notices, (std::vector<std::string>{"清蒸鱼 出品登记成功!!!"})) << scanned;
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_EQ(m_window.dw_1->getItemString(rowOf(*m_window.dw_1, kOrderA, "005"), "zzbz"), "1")
            << "the lists were read again";
        EXPECT_EQ(m_window.sle_tm->text(), "");
        EXPECT_EQ(m_window.focusWidget(), m_window.sle_tm);
        EXPECT_TRUE(m_timerStoppedInDialogs);
        expectTimerAt30s();
    }
}

TEST_F(PassServing, ABarcodeThatFindsNoneOrSeveralLinesServesNothing)
{
    struct Case {
        const char* scanned;
        const char* box; // "" : none
    } cases[] = {
        {"1230810026", "未找到对应的点菜单!!!"}, // the served line
        {"12305", "未找到对应的点菜单!!!"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        wp::ScriptedResponseWindows windows;
        wp::ScriptedMessageBoxes boxes;
        scan(c.scanned);
        if (*c.box) {
            ASSERT_EQ(boxes.shown().size(), 1u) << c.scanned;
            EXPECT_EQ(boxes.shown()[0].title, "系统信息");
            EXPECT_EQ(boxes.shown()[0].text, c.box);
        } else {
            EXPECT_TRUE(boxes.shown().empty()) << "[" << c.scanned << "]";
        }
        EXPECT_TRUE(windows.opened().empty()) << "no notice";
        EXPECT_EQ(m_window.sle_tm->text(), "");
        expectTimerAt30s();
    }
    EXPECT_EQ(servedFlag(kOrderA, "005", "CP10025"), "0");

    order(kOrderB, "6");
    dishLine(kOrderB, "005", "XX10025", "炸虾");
    wp::ScriptedResponseWindows windows;
    wp::ScriptedMessageBoxes boxes;
    scan("1230510025");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "找到多个对应的点菜单,请在列表中双击登记!!!");
    EXPECT_EQ(servedFlag(kOrderA, "005", "CP10025"), "0");
    EXPECT_EQ(servedFlag(kOrderB, "005", "XX10025"), "0");
}

TEST_F(PassServing, LeavingTheBarcodeFieldServesAsEnterDoes)
{
    wp::ScriptedResponseWindows windows;
    recordNotice(windows);
    m_window.sle_tm->setFocus();
    QTest::keyClicks(m_window.sle_tm, QStringLiteral("1230510025"));
    QFocusEvent away(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(m_window.sle_tm, &away);
    settle();
    EXPECT_EQ(servedFlag(kOrderA, "005", "CP10025"), "1");
    EXPECT_EQ(m_notices.size(), 1u);
}

TEST_F(PassServing, AFailingUpdateShowsTheDatabaseErrorAndNoNotice)
{
    runInEngineForm(
        "CREATE TRIGGER abort_cpxf BEFORE UPDATE ON cy_cpxf BEGIN SELECT RAISE(ABORT, 'refused by test'); END",
        "CREATE FUNCTION abort_cpxf() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'Update refused by test'; END$$;"
        "CREATE TRIGGER abort_cpxf BEFORE UPDATE ON cy_cpxf FOR EACH ROW EXECUTE FUNCTION abort_cpxf();");
    {
        wp::ScriptedResponseWindows windows;
        wp::ScriptedMessageBoxes boxes;
        scan("1230510025");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "数据库错误");
        EXPECT_EQ(boxes.shown()[0].icon, wp::Icon::StopSign);
        EXPECT_NE(boxes.shown()[0].text.find("refused by test"), std::string::npos);
        EXPECT_TRUE(windows.opened().empty());
        expectTimerAt30s();
    }
    {
        wp::ScriptedResponseWindows windows;
        wp::ScriptedMessageBoxes boxes;
        answerTheQuestionServed(windows);
        m_window.dw_1->setRow(rowOf(*m_window.dw_1, kOrderA, "005"));
        doubleClickCurrentLine();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "数据库错误");
        EXPECT_EQ(windows.opened(), (std::vector<std::string>{"w_yesno"})) << "no notice";
        expectTimerAt30s();
    }
    // No transaction of the pass window is left open: another connection writes at once.
    runInEngineForm("DROP TRIGGER abort_cpxf", "DROP TRIGGER abort_cpxf ON cy_cpxf;");
    EXPECT_EQ(servedFlag(kOrderA, "005", "CP10025"), "0");
}

// A cashier's write (or anything else) holds the database past the server's wait: the
// cook is told in the program's words, nothing is served, and the scanned code is kept;
// the Enter that closes the box tries it again, and a ticket scanned a second time while
// the first scan waits is the same dish, served once.
TEST_F(PassServing, AScanThatMeetsALockIsKeptAndTheEnterThatClosesTheBoxServesIt)
{
    for (const bool scannedTwice : {false, true}) {
        SCOPED_TRACE(scannedTwice ? "the ticket scanned twice" : "scanned once");
        run("UPDATE cy_cpxf SET zzbz = '0' WHERE xh = '005'");
        wp::Transaction cashier;
        ASSERT_NO_FATAL_FAILURE(startWritingOrderA(cashier));
        // The cashier commits while the box is up; then the cook presses its Enter.
        std::string servedWhileTheBoxWasUp;
        AnsweredBoxes boxes([&](const wp::MessageBoxRequest&) {
            servedWhileTheBoxWasUp = servedFlag(kOrderA, "005", "CP10025");
            cashier.rollback();
            cashier.disconnect();
        });
        wp::ScriptedResponseWindows windows;
        m_notices.clear();
        recordNotice(windows);
        m_window.sle_tm->setFocus();
        for (int scans = scannedTwice ? 2 : 1; scans > 0; --scans) {
            QTest::keyClicks(m_window.sle_tm, QStringLiteral("1230510025"));
            QTest::keyClick(m_window.sle_tm, Qt::Key_Return);
            EXPECT_EQ(m_window.sle_tm->text(), "") << "the field takes the next scan while the first waits";
        }
        settle(); // the serving waits out the server's busy time-out, then the box
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].title, "系统信息");
        EXPECT_EQ(boxes.shown[0].text, "数据库正忙,出品未登记,请按回车键重试!!!\r\n1230510025");
        EXPECT_EQ(servedWhileTheBoxWasUp, "0");
        EXPECT_EQ(servedFlag(kOrderA, "005", "CP10025"), "1");
        EXPECT_EQ(m_notices, (std::vector<std::string>{"清蒸鱼 出品登记成功!!!"}));
        EXPECT_EQ(m_window.sle_tm->text(), "");
        EXPECT_EQ(m_window.focusWidget(), m_window.sle_tm);
        expectTimerAt30s();
    }
}

TEST_F(PassServing, ADoubleClickThatMeetsALockSaysSoAndChangesNothing)
{
    wp::Transaction cashier;
    ASSERT_NO_FATAL_FAILURE(startWritingOrderA(cashier));
    wp::ScriptedResponseWindows windows;
    wp::ScriptedMessageBoxes boxes;
    answerTheQuestionServed(windows);
    m_window.dw_1->setRow(rowOf(*m_window.dw_1, kOrderA, "005"));
    doubleClickCurrentLine();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "系统信息");
    EXPECT_EQ(boxes.shown()[0].text, "数据库正忙,出品状态未修改,请稍后重试!!!");
    EXPECT_EQ(windows.opened(), (std::vector<std::string>{"w_yesno"})) << "no notice";
    expectTimerAt30s();
    cashier.rollback();
    cashier.disconnect();
    EXPECT_EQ(servedFlag(kOrderA, "005", "CP10025"), "0");
}

TEST_F(PassServing, ADoubleClickAsksAndMarksTheLineAsAnswered)
{
    enum class Answer { First, Second, TimeOut, Esc };
    struct Case {
        const char* start;
        Answer answer;
        const char* end;
        const char* notice; // "" : none
    } cases[] = {
        {"0", Answer::First, "1", "清蒸鱼 出品登记成功!!!"},
        {"1", Answer::First, "1", "清蒸鱼 出品登记成功!!!"},
        {"1", Answer::Second, "0", "清蒸鱼 设置为未出品!!!"},
        {"1", Answer::TimeOut, "1", ""},
        {"1", Answer::Esc, "1", ""},
    };
    for (const Case& c : cases) {
        run("UPDATE cy_cpxf SET zzbz = ?, chsj = '催菜' WHERE xh = '005'", {c.start});
        m_window.wf_dw_find();
        m_notices.clear();
        m_timerStoppedInDialogs = true;
        wp::ScriptedResponseWindows windows;
        std::string question;
        windows.script([&](wp::Window& window) {
            auto& yesno = dynamic_cast<w_yesno&>(window);
            question = yesno.st_mc->text();
            m_timerStoppedInDialogs = m_timerStoppedInDialogs && !m_window.timerRunning();
            QApplication::processEvents();
            QAbstractItemModel* answers = yesno.dw_1->model();
            if (c.answer == Answer::First || c.answer == Answer::Second) {
                const QRect cell = yesno.dw_1->visualRect(answers->index(0, c.answer == Answer::First ? 0 : 1));
                testsupport::clickThroughWindow(*yesno.dw_1->viewport(), cell.center());
            } else if (c.answer == Answer::TimeOut) {
                yesno.timer();
            } else {
                QTest::keyClick(yesno.dw_1, Qt::Key_Escape);
            }
        });
        recordNotice(windows);
        const long row = rowOf(*m_window.dw_1, kOrderA, "005");
        ASSERT_GT(row, 0);
        clickCell(*m_window.dw_1, row, 4, true);
        settle();
        EXPECT_EQ(question, "需要进行登记出品吗?");
        EXPECT_EQ(servedFlag(kOrderA, "005", "CP10025"), c.end) << c.start << static_cast<int>(c.answer);
        EXPECT_EQ(m_notices, *c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{})
            << c.start << static_cast<int>(c.answer);
        // A change empties the remark; an answer that finds the line in its state changes no row.
        EXPECT_EQ(remark(kOrderA, "005", "CP10025"), std::string(c.start) != c.end ? "" : "催菜");
        EXPECT_TRUE(m_timerStoppedInDialogs);
        EXPECT_EQ(m_window.focusWidget(), m_window.sle_tm);
        expectTimerAt30s();
    }
}

TEST_F(PassServing, ADoubleClickWithoutACurrentRowAsksNothing)
{
    run("DELETE FROM cy_cpxf");
    m_window.wf_dw_find();
    ASSERT_EQ(m_window.dw_1->rowCount(), 0);
    wp::ScriptedResponseWindows windows;
    doubleClickCurrentLine();
    EXPECT_TRUE(windows.opened().empty());
    EXPECT_EQ(m_window.focusWidget(), m_window.sle_tm);
    expectTimerAt30s();
}

TEST_F(PassServing, AClickOnAMapCellShowsTheLinesOfItsRoomsOpenOrder)
{
    ASSERT_EQ(m_window.dw_00->getItemString(1, "f01"), "A01");
    clickCell(*m_window.dw_00, 1, 0);
    EXPECT_EQ(m_window.dw_3->rowCount(), 4);
    EXPECT_TRUE(m_window.dw_2->isHidden());
    EXPECT_TRUE(m_window.dw_4->isHidden());
    EXPECT_FALSE(m_window.dw_00->isHidden());

    // An empty cell has no room number; it must not find an order without a table.
    order("202612160000000999", "0", "");
    dishLine("202612160000000999", "001", "CP10026", "外卖菜");
    m_window.dw_3->reset();
    clickCell(*m_window.dw_00, 1, 1);
    EXPECT_EQ(m_window.dw_3->rowCount(), 0);
}

TEST_F(PassServing, ATransferredOrderIsReachedFromTheOrderListOnly)
{
    // The test refreshes by itself; a tick's refresh (1 s after open, sooner than a slow
    // sanitized run gets here) would put the order list back on its first row.
    m_window.timerStart(0);
    run("UPDATE cy_ctxf SET jzbz = '6'");
    m_window.wf_dw_find();
    clickCell(*m_window.dw_00, 1, 0);
    EXPECT_EQ(m_window.dw_3->rowCount(), 0) << "the map looks for open orders of state 0 only";

    testsupport::clickThroughWindow(*m_window.rb_2);
    ASSERT_EQ(m_window.ii_op, 2);
    ASSERT_EQ(m_window.dw_2->rowCount(), 1);
    clickCell(*m_window.dw_2, 1, 0, true);
    EXPECT_EQ(m_window.dw_3->rowCount(), 4);
    EXPECT_TRUE(m_window.dw_00->isHidden());
    EXPECT_TRUE(m_window.dw_4->isHidden());
    EXPECT_FALSE(m_window.dw_2->isHidden());

    // An order without lines empties the order lines and hides nothing.
    order("202612160000000777", "0", "B02");
    m_window.wf_dw_find();
    clickCell(*m_window.dw_2, 2, 0, true);
    EXPECT_EQ(m_window.dw_2->getItemString(m_window.dw_2->getRow(), "cydh"), "202612160000000777");
    EXPECT_EQ(m_window.dw_3->rowCount(), 0);
    EXPECT_FALSE(m_window.dw_2->isHidden());
    EXPECT_FALSE(m_window.dw_3->isHidden());
}

TEST_F(PassServing, TheSoldOutListOpensTheEditorAndRefreshesAfterIt)
{
    testsupport::clickThroughWindow(*m_window.rb_4);
    ASSERT_EQ(m_window.dw_4->rowCount(), 0);
    wp::ScriptedResponseWindows windows;
    bool timerStopped = false;
    windows.script([&](wp::Window& window) {
        timerStopped = !m_window.timerRunning();
        run("UPDATE cy_cpzl SET gqbz = '1' WHERE cpbm = 'CP10026'"); // another pass station
        auto& editor = dynamic_cast<w_xt_gqxx&>(window);
        QTest::keyClick(editor.dw_1, Qt::Key_Escape);
        EXPECT_FALSE(editor.isVisible());
    });
    QApplication::processEvents();
    const QPoint inside(10, 10);
    testsupport::doubleClickThroughWindow(*m_window.dw_4->viewport(), inside);
    EXPECT_EQ(windows.opened(), (std::vector<std::string>{"w_xt_gqxx"}));
    EXPECT_TRUE(timerStopped);
    EXPECT_EQ(m_window.dw_4->rowCount(), 1) << "refreshed after the editor closed";
    expectTimerAt30s();
}

TEST_F(PassServing, ArrowKeysMoveTheOneSelectedRow)
{
    ASSERT_GE(m_window.dw_1->rowCount(), 3);
    m_window.dw_1->setFocus();
    clickCell(*m_window.dw_1, 1, 0);
    QTest::keyClick(m_window.dw_1, Qt::Key_Down);
    QTest::keyClick(m_window.dw_1, Qt::Key_Down);
    QTest::keyClick(m_window.dw_1, Qt::Key_Up);
    EXPECT_EQ(m_window.dw_1->getRow(), 2);
    EXPECT_EQ(m_window.dw_1->getSelectedRow(0), 2);
    EXPECT_EQ(m_window.dw_1->getSelectedRow(2), 0);
}

TEST_F(PassServing, TheWindowClosesOnlyForAnOperator)
{
    insert("xt_yhzl", {{"yhbh", "001"}, {"yhxm", "张三"}, {"yhmm", "abc"}});
    {
        wp::ScriptedResponseWindows windows;
        windows.script([&](wp::Window& window) {
            auto& prompt = dynamic_cast<w_cc_xfmm&>(window);
            prompt.activateWindow();
            QApplication::processEvents();
            prompt.sle_1->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), prompt.sle_1);
            m_window.timer(); // the refresh that comes while the prompt is open
            EXPECT_EQ(QApplication::focusWidget(), prompt.sle_1) << "the refresh took the focus";
            QTest::keyClick(prompt.sle_1, Qt::Key_Escape);
        });
        testsupport::clickThroughWindow(*m_window.cb_esc);
        EXPECT_EQ(windows.opened(), (std::vector<std::string>{"w_cc_xfmm"}));
        EXPECT_TRUE(m_window.isVisible()) << "cancelled: the pass window stays";
    }
    wp::ScriptedResponseWindows windows;
    windows.script([](wp::Window& window) {
        auto& prompt = dynamic_cast<w_cc_xfmm&>(window);
        QTest::keyClicks(prompt.sle_1, QStringLiteral("abc"));
        QTest::keyClick(prompt.sle_1, Qt::Key_Return);
    });
    testsupport::clickThroughWindow(*m_window.cb_esc);
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_EQ(gs_find.scode, "001");
}

TEST_F(PassServing, ACloseFromOutsideTheExitButtonAsksNoPassword)
{
    // A second copy of the program closes this one by a close message; it must not wait
    // for a password nobody is there to type.
    wp::ScriptedResponseWindows windows;
    m_window.close();
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_TRUE(windows.opened().empty());
}
