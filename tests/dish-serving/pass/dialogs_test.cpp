// The notice and the password prompt, opened as the pass window opens them.

#include "tests/dish-serving/pass/PassDatabase.h"

#include "dish-serving/pass/w_cc_xfmm.h"
#include "dish-serving/pass/w_mess.h"
#include "dish-serving/startup/Globals.h"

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
        QTest::mouseClick(notice.gb_1, Qt::LeftButton, {}, QPoint(2, notice.gb_1->height() - 3));
        EXPECT_TRUE(notice.isVisible()) << "a click on the frame does nothing";
        QTest::mouseClick(notice.st_mc, Qt::LeftButton);
        EXPECT_FALSE(notice.isVisible());
    });
}

namespace {

class PasswordPrompt : public pass_test::PassDatabase {
protected:
    void SetUp() override
    {
        PassDatabase::SetUp();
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
