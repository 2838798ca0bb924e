// Scans at the pass while a cashier in another process holds the database's write lock:
// the scanner types into the window as it does, the window keeps answering while the
// writes wait, and no scan is lost, whether the lock goes within the server's wait or
// outlasts it.

#include "tests/dish-serving/pass/CashierPeer.h"
#include "tests/dish-serving/pass/PassInput.h"
#include "tests/dish-serving/pass/ServingDatabase.h"

#include "tests/support/ModalAnswers.h"

#include "dish-serving/pass/w_cc_main.h"

#include "window-platform/gui/Environment.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quillet;
using namespace pass_test;

namespace {

const std::string kOrder = "202612160000000123";

struct Line {
    const char* xh;
    const char* cpbm;
    const char* zwmc;
    const char* code; // its barcode
};
const Line kLines[] = {
    {"005", "CP10025", "清蒸鱼", "1230510025"},
    {"006", "CP10026", "红烧肉", "1230610026"},
    {"007", "CP10027", "白菜", "1230710027"},
};

// Paint events of the window, each noted with whether serving was in hand then.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(w_cc_main& window)
        : m_window(window)
    {
        window.installEventFilter(this);
    }
    int whileServing = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_window.servingInHand())
            ++whileServing;
        return false;
    }

private:
    w_cc_main& m_window;
};

class PassLockWait : public ServingDatabase {
protected:
    void SetUp() override
    {
        ServingDatabase::SetUp();
        gs_infile = path("SETUP.CFG"); // missing: restaurant "01"
        order(kOrder, "0", "A01");
        for (const Line& line : kLines) {
            insert("cy_cpzl", {{"cpbm", line.cpbm}, {"ctbm", "01"}, {"zwmc", line.zwmc}, {"gqbz", "0"}});
            dishLine(kOrder, line.xh, line.cpbm, line.zwmc);
        }
        m_window.openWindow();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_window.timer();
        testsupport::clickThroughWindow(*m_window.sle_tm);
        ASSERT_EQ(QApplication::focusWidget(), m_window.sle_tm);
    }
    std::string flagOf(const Line& line) { return servedFlag(kOrder, line.xh, line.cpbm); }
    bool allServed(std::size_t lines)
    {
        for (std::size_t i = 0; i < lines; ++i) {
            if (flagOf(kLines[i]) != "1")
                return false;
        }
        return true;
    }
    static std::string noticeOf(const Line& line) { return std::string("w_mess ") + line.zwmc + " 出品登记成功!!!"; }
    // Each message box's text recorded as it comes up, then `answer` run; the notices are
    // left to close by themselves.
    std::unique_ptr<testsupport::ModalAnswers> answerBoxes(std::function<void()> answer)
    {
        return std::make_unique<testsupport::ModalAnswers>([this, answer](QWidget& modal) {
            if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
                m_boxes.push_back(box->text().toStdString());
                answer();
            }
        });
    }

    std::vector<std::string> m_boxes;

    wp::FixedScreen m_screen{wp::Environment{1024, 768}};
    w_cc_main m_window;
};

} // namespace

TEST_F(PassLockWait, TwoScansWhileTheLockIsHeldAreBothServedOnceItIsGoneAndTheWindowPaintsMeanwhile)
{
    SlowCashier cashier("add_order.sql", 3);
    ASSERT_TRUE(cashier.holding()) << cashier.errors();
    WatchedResponseWindows windows; // the notices close by themselves
    wp::ScriptedMessageBoxes boxes;
    PaintWatch paints(m_window);
    Scanner scanner;
    scanner.scanAt(0, kLines[0].code, 3);
    scanner.scanAt(1000, kLines[1].code, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanner.done(); }, 20000));
    EXPECT_EQ(scanner.lost(), 0);
    EXPECT_EQ(m_window.sle_tm->text(), "") << "both codes were taken from the field";

    // The window answers while the first write still waits for the cashier.
    const int before = paints.whileServing;
    m_window.update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.whileServing > before; }, 20000)) << "no repaint during the wait";
    EXPECT_TRUE(m_window.servingInHand());
    EXPECT_FALSE(cashier.committed()) << "the repaint came while the lock was still held";
    EXPECT_EQ(flagOf(kLines[0]), "0");

    // No key is pressed from here on.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return allServed(2) && !m_window.servingInHand() && windows.noneOpen() && windows.opened.size() >= 2; },
        60000));
    EXPECT_TRUE(cashier.waitUntilCommitted()) << cashier.errors();
    EXPECT_EQ(flagOf(kLines[2]), "0") << "a line nobody scanned";
    EXPECT_EQ(windows.opened, (std::vector<std::string>{noticeOf(kLines[0]), noticeOf(kLines[1])}));
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
    EXPECT_EQ(m_window.timerPeriod(), 30.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == m_window.sle_tm; }, 10000))
        << "the keyboard is back in the barcode field";
}

TEST_F(PassLockWait, ScansWhileTheLockOutlastsTheWaitAreNamedInOneBoxAndItsOneEnterServesThemAll)
{
    SlowCashier cashier("add_order.sql", 16);
    ASSERT_TRUE(cashier.holding()) << cashier.errors();
    WatchedResponseWindows windows;
    ModalGuard guard(90000);
    bool lockGoneAtTheEnter = false;
    const auto answers = answerBoxes([&] {
        // The cook waits for the cashier to finish, then presses the one Enter the box asks for.
        lockGoneAtTheEnter = cashier.waitUntilCommitted();
        typeToFocusWindow("", Qt::Key_Return);
    });
    Scanner scanner;
    for (int i = 0; i < 3; ++i)
        scanner.scanAt(1000 * i, kLines[i].code, 3);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return allServed(3) && !m_window.servingInHand() && windows.noneOpen() && windows.opened.size() >= 3; },
        80000));
    EXPECT_EQ(scanner.lost(), 0);
    ASSERT_EQ(m_boxes.size(), 1u) << "one box for the three codes";
    EXPECT_EQ(m_boxes[0],
        wp::displayedText("数据库正忙,出品未登记,请按回车键重试!!!\r\n1230510025\r\n1230610026\r\n1230710027"));
    EXPECT_TRUE(lockGoneAtTheEnter) << cashier.errors();
    EXPECT_EQ(
        windows.opened, (std::vector<std::string>{noticeOf(kLines[0]), noticeOf(kLines[1]), noticeOf(kLines[2])}));
    EXPECT_EQ(answers->shown(), 4) << "the box and the three notices";
    EXPECT_EQ(m_window.timerPeriod(), 30.0);
}

TEST_F(PassLockWait, AScanTypedWhileTheBusyBoxIsUpIsTakenAndItsEnterClosesTheBox)
{
    SlowCashier cashier("add_order.sql", 60);
    ASSERT_TRUE(cashier.holding()) << cashier.errors();
    WatchedResponseWindows windows;
    ModalGuard guard(60000);
    Scanner scanner;
    const auto answers = answerBoxes([&] {
        if (m_boxes.size() > 1) {
            typeToFocusWindow("", Qt::Key_Return);
            return;
        }
        // The cashier is done; the cook scans the next ticket at once, into the box.
        cashier.stop();
        scanner.scanAt(0, kLines[1].code, 3);
    });
    scanner.scanAt(0, kLines[0].code, 3);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return allServed(2) && !m_window.servingInHand() && windows.noneOpen() && windows.opened.size() >= 2; },
        50000));
    EXPECT_EQ(scanner.lost(), 0);
    EXPECT_EQ(m_boxes.size(), 1u) << "the scan's Enter closed the box; both then served";
    EXPECT_EQ(windows.opened, (std::vector<std::string>{noticeOf(kLines[0]), noticeOf(kLines[1])}));
}
