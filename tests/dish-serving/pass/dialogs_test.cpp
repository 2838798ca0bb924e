// The notice and the password prompt, opened as the pass window opens them.

#include "tests/dish-serving/pass/ServingDatabase.h"
#include "tests/support/WindowMouse.h"

#include "dish-serving/pass/PassDefinitions.h"
#include "dish-serving/pass/w_cc_xfmm.h"
#include "dish-serving/pass/w_mess.h"
#include "dish-serving/pass/w_yesno.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/ResponseWindows.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// Opens the notice through the response-window seam and runs `script` on it.
template <typename Script> void showNotice(const std::string& text, Script script)
{
    wp::ScriptedResponseWindows windows;
    windows.script([&](wp::Window& window) { script(dynamic_cast<w_mess&>(window)); });
    gs_find.sname = text;
    w_mess notice;
    wp::openResponse(notice);
}

} // namespace

TEST(Notice, ShowsTheTextCentredAndClosesAtItsFirstTick)
{
    struct Case {
        int width, height;
        int x, y;
    } screens[] = {{800, 600, 359, 1012}, {1024, 768, 871, 1348}};
    for (const Case& screen : screens) {
        wp::FixedScreen fixed(wp::Environment{screen.width, screen.height});
        showNotice("清蒸鱼 出品登记成功!!!", [&](w_mess& notice) {
            EXPECT_EQ(notice.st_mc->text(), "清蒸鱼 出品登记成功!!!");
            const wp::UnitRect at = notice.geometryUnits();
            EXPECT_EQ(at.x, screen.x);
            EXPECT_EQ(at.y, screen.y);
            EXPECT_EQ(at.width, 2939) << "the notice keeps its designed size";
            EXPECT_EQ(at.height, 376);
            ASSERT_TRUE(notice.timerRunning());
            notice.timer();
            EXPECT_FALSE(notice.isVisible());
        });
    }
}

TEST(Notice, ClosesOnEnterEscAndAClickOnTheTextOnly)
{
    wp::FixedScreen fixed(wp::Environment{800, 600});
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        showNotice("x", [&](w_mess& notice) {
            QTest::keyClick(&notice, Qt::Key_A);
            EXPECT_TRUE(notice.isVisible()) << "another key does nothing";
            QTest::keyClick(&notice, key);
            EXPECT_FALSE(notice.isVisible());
        });
    }
    showNotice("x", [&](w_mess& notice) {
        testsupport::clickThroughWindow(*notice.gb_1, QPoint(2, notice.gb_1->height() - 3));
        EXPECT_TRUE(notice.isVisible()) << "a click on the frame does nothing";
        testsupport::clickThroughWindow(*notice.st_mc);
        EXPECT_FALSE(notice.isVisible());
    });
}

namespace {

class PasswordPrompt : public pass_test::ServingDatabase {
protected:
    void SetUp() override
    {
        ServingDatabase::SetUp();
        insert("xt_yhzl", {{"yhbh", "001"}, {"yhxm", "张三"}, {"yhmm", "abc"}});
        insert("xt_yhzl", {{"yhbh", ""}, {"yhxm", "空号"}, {"yhmm", "nn"}});
        gs_find.scode = "left over";
        gs_find.sname = "left over";
    }
    // Opens the prompt, types each text with Enter, then runs `after` while it is open.
    template <typename After> void prompt(const std::vector<std::string>& typed, After after)
    {
        wp::ScriptedResponseWindows windows;
        windows.script([&](wp::Window& window) {
            auto& prompt = dynamic_cast<w_cc_xfmm&>(window);
            for (const std::string& text : typed) {
                if (!prompt.isVisible())
                    break;
                QTest::keyClicks(prompt.sle_1, QString::fromStdString(text));
                QTest::keyClick(prompt.sle_1, Qt::Key_Return);
            }
            after(prompt);
        });
        w_cc_xfmm prompt;
        wp::openResponse(prompt);
    }
    wp::FixedScreen m_screen{wp::Environment{800, 600}};
};

} // namespace

TEST_F(PasswordPrompt, APasswordOfAnOperatorClosesWithTheOperator)
{
    for (const char* typed : {"abc", "  abc  ", "ABC"}) {
        wp::ScriptedMessageBoxes boxes;
        prompt({typed}, [&](w_cc_xfmm& window) { EXPECT_FALSE(window.isVisible()) << typed; });
        EXPECT_EQ(gs_find.scode, "001") << typed;
        EXPECT_EQ(gs_find.sname, "张三");
        EXPECT_TRUE(boxes.shown().empty());
    }
}

TEST_F(PasswordPrompt, BlanksDoNothingAndAWrongPasswordIsRefusedUntilEsc)
{
    wp::ScriptedMessageBoxes boxes;
    prompt({"", "   "}, [&](w_cc_xfmm& window) {
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(boxes.shown().empty()) << "no box for an empty text";
    });
    // "nn" belongs to a user without a number.
    prompt({"nn", "zzz"}, [&](w_cc_xfmm& window) {
        ASSERT_EQ(boxes.shown().size(), 2u);
        for (const wp::MessageBoxRequest& box : boxes.shown()) {
            EXPECT_EQ(box.title, "系统信息");
            EXPECT_EQ(box.text, "密码错误，请重新输入!!!");
        }
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.sle_1->text(), "");
        EXPECT_EQ(gs_find.scode, "");
        QTest::keyClick(window.sle_1, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_EQ(gs_find.scode, "");
    EXPECT_EQ(gs_find.sname, "");
}

TEST_F(PasswordPrompt, ADatabaseErrorIsShownAsSuchAndNotAsAWrongPassword)
{
    run("ALTER TABLE xt_yhzl RENAME TO xt_yhzl_gone");
    wp::ScriptedMessageBoxes boxes;
    prompt({"secret-typed"}, [&](w_cc_xfmm& window) {
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "数据库错误");
        EXPECT_EQ(boxes.shown()[0].icon, wp::Icon::StopSign);
        EXPECT_EQ(boxes.shown()[0].text.find("secret-typed"), std::string::npos) << boxes.shown()[0].text;
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.sle_1->text(), "");
    });
    EXPECT_EQ(gs_find.scode, "");
}

namespace {

class TwoChoiceDialog : public pass_test::ServingDatabase {
protected:
    void SetUp() override
    {
        ServingDatabase::SetUp();
        registerPassDefinitions();
        gs_find.sname = "需要进行登记出品吗?";
        gs_find.sfilter = "已出品";
        gs_find.wtitle = "未出品";
        gs_find.scode = "X";
    }
    void setTimeout(const std::optional<std::string>& value)
    {
        run("DELETE FROM xt_jbcs");
        if (value)
            insert("xt_jbcs", {{"dmlb", "系统"}, {"dmbh", "XT_SPSJ"}, {"dmz", *value}});
    }
    template <typename Script> void ask(Script script)
    {
        wp::ScriptedResponseWindows windows;
        windows.script([&](wp::Window& window) { script(dynamic_cast<w_yesno&>(window)); });
        w_yesno question;
        wp::openResponse(question);
    }
    wp::FixedScreen m_screen{wp::Environment{800, 600}};
};

} // namespace

TEST_F(TwoChoiceDialog, TheTimeOutComesFromTheParameterAndAnswersTheSecondChoice)
{
    struct Case {
        std::optional<std::string> value; // nullopt: no row
        bool nullValue;
        int seconds; // 0: no timer
    } cases[] = {
        {std::nullopt, false, 10},
        {"", true, 10},
        {"   ", false, 10},
        {"3", false, 3},
        {"0", false, 0},
        {"abc", false, 0},
        {"-5", false, 0},
        {"99999999999", false, 0},
    };
    for (const Case& c : cases) {
        setTimeout(c.value);
        if (c.nullValue)
            run("UPDATE xt_jbcs SET dmz = NULL");
        const std::string label = c.nullValue ? "<null>" : c.value.value_or("<no row>");
        bool timedOut = false;
        ask([&](w_yesno& question) {
            EXPECT_EQ(question.st_mc->text(), "需要进行登记出品吗?");
            EXPECT_EQ(question.dw_1->describe("t_1.text"), "已出品");
            EXPECT_EQ(question.dw_1->describe("t_2.text"), "未出品");
            EXPECT_EQ(question.dw_1->rowCount(), 1);
            EXPECT_EQ(gs_find.scode, "") << "emptied while it opens";
            EXPECT_EQ(question.timerRunning(), c.seconds > 0) << label;
            if (c.seconds > 0) {
                EXPECT_EQ(question.ii_spsj, c.seconds) << label;
                question.timer();
                EXPECT_FALSE(question.isVisible());
                timedOut = question.timedOut();
            }
        });
        if (c.seconds > 0) {
            EXPECT_EQ(gs_find.scode, "2") << label;
            EXPECT_TRUE(timedOut);
        }
    }
}

TEST_F(TwoChoiceDialog, AnswersByTheTextClickedEscLeavesNoneAndEnterNever)
{
    for (const auto& [column, answer] : std::vector<std::pair<int, std::string>>{{0, "1"}, {1, "2"}}) {
        ask([&](w_yesno& question) {
            QApplication::processEvents();
            QAbstractItemModel* answers = question.dw_1->model();
            ASSERT_EQ(answers->columnCount(), 2);
            EXPECT_EQ(answers->data(answers->index(0, 0)).toString().toStdString(), "已出品");
            EXPECT_EQ(answers->data(answers->index(0, 1)).toString().toStdString(), "未出品");
            const QRect cell = question.dw_1->visualRect(answers->index(0, column));
            testsupport::clickThroughWindow(*question.dw_1->viewport(), cell.center());
            EXPECT_FALSE(question.isVisible());
            EXPECT_FALSE(question.timedOut());
        });
        EXPECT_EQ(gs_find.scode, answer);
    }
    ask([&](w_yesno& question) {
        testsupport::clickThroughWindow(
            *question.dw_1->viewport(), QPoint(question.dw_1->width() - 2, question.dw_1->height() - 2));
        EXPECT_TRUE(question.isVisible()) << "a click beside the answers does nothing";
        question.dw_1->setFocus();
        QTest::keyClick(question.dw_1, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(question.isVisible()) << "Enter never answers";
        gs_find.scode = "X";
        QTest::keyClick(question.dw_1, Qt::Key_Escape);
        EXPECT_FALSE(question.isVisible());
    });
    EXPECT_EQ(gs_find.scode, "");
}
