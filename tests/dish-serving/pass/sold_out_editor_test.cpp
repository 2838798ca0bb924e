// The sold-out editor over the shipped schema: lookups by code, the lists limited to this
// restaurant, and the save that writes only what changed, seen through a trigger that
// records every updated row.

#include "tests/dish-serving/pass/ServingDatabase.h"

#include "tests/support/ModalAnswers.h"
#include "tests/support/WindowMouse.h"

#include "dish-serving/pass/PassDefinitions.h"
#include "dish-serving/pass/w_xt_gqxx.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/DropDownListBox.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/ResponseWindows.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

std::vector<std::string> codesOf(const wp::DataWindow& list)
{
    std::vector<std::string> codes;
    for (long row = 1; row <= list.rowCount(); ++row)
        codes.push_back(list.getItemString(row, "cpbm"));
    return codes;
}

void doubleClickRow(wp::DataWindow& list, long row)
{
    QApplication::processEvents();
    const QRect cell = list.visualRect(list.model()->index(static_cast<int>(row - 1), 0));
    // A double-click as the mouse sends it, through the window: the press that makes the
    // row current first.
    testsupport::doubleClickThroughWindow(*list.viewport(), cell.center());
}

// Picks an item of the category list as the user does, which raises selectionchanged.
void pick(wp::DropDownListBox& list, int item)
{
    list.setCurrentIndex(item - 1);
    emit list.activated(item - 1);
}

void typeCode(w_xt_gqxx& editor, const std::string& text)
{
    editor.sle_bm->setFocus();
    QTest::keyClicks(editor.sle_bm, QString::fromStdString(text));
    QTest::keyClick(editor.sle_bm, Qt::Key_Return);
}

class SoldOutEditor : public pass_test::ServingDatabase {
protected:
    void SetUp() override
    {
        ServingDatabase::SetUp();
        registerPassDefinitions();
        gs_infile = path("SETUP.CFG"); // missing: the restaurant code is "01"
        gs_jglb = "价格类别";
        dish("00007", "7", "01", "白切鸡", "bqj");
        dish("123456", "88", "01", "蒸鱼", "zy");
        dish("CP001", "001", "01", "干煸豆角", "gbjd");
        dish("CP002", "002", "01", "红烧肉", "hsr", "1"); // B: sold out when the editor opens
        dish("CP003", "003", "02", "外店菜", "wdc", "1");
        dish("CP004", "7", "02", "外店白切鸡", "bqj");
        insert("xt_dmb", {{"lb", "1"}, {"xm", "价格类别"}, {"bm", "01"}, {"mc", "零售价"}});
        insert("xt_dmb", {{"lb", "1"}, {"xm", "价格类别"}, {"bm", "02"}});
        runInEngineForm("CREATE TABLE updated (cpbm TEXT, ctbm TEXT, gqbz TEXT)",
            "CREATE TABLE updated (cpbm TEXT, ctbm TEXT, gqbz TEXT, rowid bigserial);"
            "ALTER TABLE updated OWNER TO sa;"
            "CREATE FUNCTION record_cpzl() RETURNS trigger LANGUAGE plpgsql AS"
            " $$BEGIN INSERT INTO updated VALUES (new.cpbm, new.ctbm, new.gqbz); RETURN new; END$$;");
        runInEngineForm("CREATE TRIGGER record_cpzl AFTER UPDATE ON cy_cpzl BEGIN"
                        " INSERT INTO updated VALUES (new.cpbm, new.ctbm, new.gqbz); END",
            "CREATE TRIGGER record_cpzl AFTER UPDATE ON cy_cpzl FOR EACH ROW EXECUTE FUNCTION record_cpzl();");
    }
    void dish(const std::string& cpbm, const std::string& cpbh, const std::string& ctbm, const std::string& zwmc,
        const std::string& pyzf, const std::string& gqbz = "0")
    {
        insert("cy_cpzl",
            {{"cpbm", cpbm}, {"cpbh", cpbh}, {"ctbm", ctbm}, {"zwmc", zwmc}, {"pyzf", pyzf}, {"gqbz", gqbz},
                {"xsdj", 12.5}, {"bmbh", "01"}});
    }
    // The rows the editor's save updated, as "cpbm:ctbm:gqbz".
    std::vector<std::string> updatedRows()
    {
        wp::Transaction other;
        fillProfile(other);
        EXPECT_EQ(other.connect(), 0);
        platform::dbserver::ResultSet rows;
        other.query("SELECT cpbm || ':' || ctbm || ':' || gqbz FROM updated ORDER BY rowid", {}, rows);
        std::vector<std::string> texts;
        for (const auto& row : rows.rows())
            texts.push_back(platform::dbserver::toText(row[0]));
        return texts;
    }
    template <typename Script> void edit(Script script)
    {
        wp::ScriptedResponseWindows windows;
        windows.script([&](wp::Window& window) { script(dynamic_cast<w_xt_gqxx&>(window)); });
        w_xt_gqxx editor;
        wp::openResponse(editor);
    }
    wp::FixedScreen m_screen{wp::Environment{800, 600}};
};

} // namespace

TEST_F(SoldOutEditor, OpensOnThisRestaurantsDishesWithThePriceLabels)
{
    edit([&](w_xt_gqxx& editor) {
        EXPECT_EQ(editor.is_ctbm, "01");
        EXPECT_EQ(codesOf(*editor.dw_1), (std::vector<std::string>{"00007", "123456", "CP001", "CP002"}));
        EXPECT_EQ(codesOf(*editor.dw_2), (std::vector<std::string>{"CP002"}));
        EXPECT_EQ(codesOf(*editor.dw_3), (std::vector<std::string>{"CP002"}));
        EXPECT_EQ(editor.dw_1->describe("t_bzj.text"), "零售价");
        EXPECT_EQ(editor.dw_1->describe("t_hyj.text"), "会员价") << "a null label reads as its default";
        EXPECT_EQ(editor.dw_1->describe("t_kkj.text"), "") << "a label without a row stays empty";
        EXPECT_EQ(editor.ddlb_lb->text(), "");
        EXPECT_EQ(editor.focusWidget(), editor.dw_1);
    });
}

TEST_F(SoldOutEditor, AddingByCodePadsDigitsAndFindsThisRestaurantsDishOnce)
{
    struct Case {
        const char* typed;
        std::vector<std::string> soldOut;
    } cases[] = {
        {"7", {"CP002", "00007"}}, {"  7 ", {"CP002", "00007"}}, {"123456", {"CP002", "123456"}},
        {"gbjd", {"CP002", "CP001"}}, // by pinyin initials
        {"   ", {"CP002"}}, {"hsr", {"CP002"}}, // already listed: still one row
        {"wdc", {"CP002"}}, // another restaurant's dish is not found
        {"%", {"CP002"}}, // a typed wildcard stands for itself
    };
    for (const Case& c : cases) {
        edit([&](w_xt_gqxx& editor) {
            typeCode(editor, c.typed);
            EXPECT_EQ(codesOf(*editor.dw_2), c.soldOut) << c.typed;
            EXPECT_EQ(editor.sle_bm->text(), "") << c.typed;
            EXPECT_EQ(editor.focusWidget(), editor.sle_bm);
        });
    }
}

TEST_F(SoldOutEditor, TheCandidateSearchNarrowsByCategoryAndText)
{
    run("UPDATE cy_cpzl SET lbbm = '02' WHERE cpbm IN ('CP001', 'CP002')");
    insert("cy_cplb", {{"lbbh", "02 "}, {"lbmc", "素菜"}});
    edit([&](w_xt_gqxx& editor) {
        ASSERT_EQ(editor.ddlb_lb->totalItems(), 2);
        pick(*editor.ddlb_lb, 2);
        EXPECT_EQ(editor.ddlb_lb->text(), "[02] 素菜");
        EXPECT_EQ(codesOf(*editor.dw_1), (std::vector<std::string>{"CP001", "CP002"}));
        editor.sle_bm->setText("豆");
        editor.wf_dw_find();
        EXPECT_EQ(codesOf(*editor.dw_1), (std::vector<std::string>{"CP001"}));
        editor.sle_bm->setText("");
        pick(*editor.ddlb_lb, 1);
        EXPECT_EQ(editor.dw_1->rowCount(), 4) << "the empty item removes the category";
        editor.sle_bm->setText("7");
        editor.wf_dw_find();
        EXPECT_EQ(codesOf(*editor.dw_1), (std::vector<std::string>{"00007"})) << "cpbh equals the text";
    });
}

TEST_F(SoldOutEditor, TheSaveWritesOnlyTheDifferencesForThisRestaurant)
{
    struct Case {
        const char* rule;
        std::function<void(w_xt_gqxx&, wp::ScriptedMessageBoxes&)> editThenLeave;
        std::vector<std::string> updated;
        bool closed;
    } cases[] = {
        {"no change", [](w_xt_gqxx& e, auto&) { e.cb_f5->performClick(); }, {}, true},
        {"add A",
            [](w_xt_gqxx& e, auto&) {
                doubleClickRow(*e.dw_1, 3);
                e.cb_f5->performClick();
            },
            {"CP001:01:1"}, true},
        {"remove B, Yes",
            [](w_xt_gqxx& e, auto& boxes) {
                boxes.answer(1);
                doubleClickRow(*e.dw_2, 1);
                e.cb_f5->performClick();
            },
            {"CP002:01:0"}, true},
        {"remove B, No",
            [](w_xt_gqxx& e, auto& boxes) {
                boxes.answer(2);
                doubleClickRow(*e.dw_2, 1);
                e.cb_f5->performClick();
            },
            {}, true},
        {"add then remove A, remove then re-add B",
            [](w_xt_gqxx& e, auto& boxes) {
                typeCode(e, "gbjd");
                boxes.answer(1);
                doubleClickRow(*e.dw_2, 2);
                boxes.answer(1);
                doubleClickRow(*e.dw_2, 1);
                typeCode(e, "hsr");
                e.cb_f5->performClick();
            },
            {}, true},
        {"F5 in the candidate list saves as the button",
            [](w_xt_gqxx& e, auto&) {
                typeCode(e, "7");
                e.dw_1->setFocus();
                QTest::keyClick(e.dw_1, Qt::Key_F5);
            },
            {"00007:01:1"}, true},
        {"F5 in the code field saves as the button",
            [](w_xt_gqxx& e, auto&) {
                typeCode(e, "7");
                e.sle_bm->setFocus();
                QTest::keyClick(e.sle_bm, Qt::Key_F5);
            },
            {"00007:01:1"}, true},
        {"Esc after changes writes nothing",
            [](w_xt_gqxx& e, auto&) {
                typeCode(e, "7");
                e.dw_1->setFocus();
                QTest::keyClick(e.dw_1, Qt::Key_Escape);
            },
            {}, true},
        {"cb_esc after changes writes nothing",
            [](w_xt_gqxx& e, auto&) {
                typeCode(e, "7");
                e.cb_esc->performClick();
            },
            {}, true},
        {"the close box after changes writes nothing",
            [](w_xt_gqxx& e, auto&) {
                typeCode(e, "7");
                e.close();
            },
            {}, true},
    };
    for (const Case& c : cases) {
        run("DELETE FROM updated");
        run("UPDATE cy_cpzl SET gqbz = CASE WHEN cpbm IN ('CP002', 'CP003') THEN '1' ELSE '0' END");
        run("DELETE FROM updated");
        wp::ScriptedMessageBoxes boxes;
        bool closed = false;
        edit([&](w_xt_gqxx& editor) {
            c.editThenLeave(editor, boxes);
            closed = !editor.isVisible();
        });
        EXPECT_EQ(updatedRows(), c.updated) << c.rule;
        EXPECT_EQ(closed, c.closed) << c.rule;
        for (const wp::MessageBoxRequest& box : boxes.shown()) {
            EXPECT_EQ(box.text, "确实要删除当前项目吗？") << c.rule;
            EXPECT_EQ(box.buttons, wp::Buttons::YesNo);
            EXPECT_EQ(box.defaultButton, 2);
        }
    }
}

TEST_F(SoldOutEditor, AFailingUpdateIsReportedAndTheNextSaveWritesOnlyWhatIsMissing)
{
    runInEngineForm("CREATE TRIGGER refuse_00007 BEFORE UPDATE ON cy_cpzl WHEN new.cpbm = '00007'"
                    " BEGIN SELECT RAISE(ABORT, 'refused by test'); END",
        "CREATE FUNCTION refuse_00007() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'Update refused by test'; END$$;"
        "CREATE TRIGGER refuse_00007 BEFORE UPDATE ON cy_cpzl FOR EACH ROW WHEN (new.cpbm = '00007')"
        " EXECUTE FUNCTION refuse_00007();");
    wp::ScriptedMessageBoxes boxes;
    edit([&](w_xt_gqxx& editor) {
        typeCode(editor, "7");
        typeCode(editor, "gbjd");
        editor.cb_f5->performClick();
        ASSERT_TRUE(editor.isVisible()) << "the window stays open after a failure";
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "数据库错误");
        EXPECT_EQ(boxes.shown()[0].icon, wp::Icon::StopSign);
        EXPECT_NE(boxes.shown()[0].text.find("白切鸡"), std::string::npos) << boxes.shown()[0].text;
        EXPECT_NE(boxes.shown()[0].text.find("refused by test"), std::string::npos);
        EXPECT_EQ(boxes.shown()[0].text.find("干煸豆角"), std::string::npos) << "that one was saved";
        EXPECT_EQ(updatedRows(), (std::vector<std::string>{"CP001:01:1"}));
        EXPECT_EQ(codesOf(*editor.dw_3), (std::vector<std::string>{"CP002", "CP001"}))
            << "what was loaded and what was written";

        runInEngineForm("DROP TRIGGER refuse_00007", "DROP TRIGGER refuse_00007 ON cy_cpzl;");
        editor.cb_f5->performClick();
        EXPECT_FALSE(editor.isVisible());
    });
    EXPECT_EQ(updatedRows(), (std::vector<std::string>{"CP001:01:1", "00007:01:1"}));
}

TEST_F(SoldOutEditor, ARetryAfterAFailedSaveLeavesWhatOtherStationsChanged)
{
    runInEngineForm("CREATE TRIGGER refuse_00007 BEFORE UPDATE ON cy_cpzl WHEN new.cpbm = '00007'"
                    " BEGIN SELECT RAISE(ABORT, 'refused by test'); END",
        "CREATE FUNCTION refuse_00007() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'Update refused by test'; END$$;"
        "CREATE TRIGGER refuse_00007 BEFORE UPDATE ON cy_cpzl FOR EACH ROW WHEN (new.cpbm = '00007')"
        " EXECUTE FUNCTION refuse_00007();");
    const auto otherStation = [&](const char* gqbz, const char* cpbm) {
        run("UPDATE cy_cpzl SET gqbz = ? WHERE ctbm = '01' AND cpbm = ?", {gqbz, cpbm});
    };
    wp::ScriptedMessageBoxes boxes;
    edit([&](w_xt_gqxx& editor) {
        typeCode(editor, "7");
        typeCode(editor, "gbjd");
        // While this operator edits, another station, on a connection of its own, sells
        // out 123456 and makes B (CP002, sold out when this editor opened) available.
        otherStation("1", "123456");
        otherStation("0", "CP002");
        editor.cb_f5->performClick();
        ASSERT_TRUE(editor.isVisible());
        EXPECT_EQ(codesOf(*editor.dw_2), (std::vector<std::string>{"CP002", "00007", "CP001"}))
            << "the operator's edits stay";

        // Between the failed save and the retry it makes CP001 available again.
        otherStation("0", "CP001");
        runInEngineForm("DROP TRIGGER refuse_00007", "DROP TRIGGER refuse_00007 ON cy_cpzl;");
        editor.cb_f5->performClick();
        EXPECT_FALSE(editor.isVisible());
    });
    EXPECT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(updatedRows(),
        (std::vector<std::string>{"123456:01:1", "CP002:01:0", "CP001:01:1", "CP001:01:0", "00007:01:1"}))
        << "the retry writes only the refused change";
    EXPECT_EQ(read("SELECT group_concat(cpbm, ',') FROM (SELECT cpbm FROM cy_cpzl"
                   " WHERE ctbm = '01' AND gqbz = '1' ORDER BY cpbm)"),
        "00007,123456");
}

TEST_F(SoldOutEditor, TheCurrentRowIsTheOnlyHighlightedOne)
{
    edit([&](w_xt_gqxx& editor) {
        editor.dw_1->setFocus();
        editor.dw_1->setRow(1);
        QTest::keyClick(editor.dw_1, Qt::Key_Down);
        QTest::keyClick(editor.dw_1, Qt::Key_Down);
        EXPECT_EQ(editor.dw_1->getRow(), 3);
        EXPECT_EQ(editor.dw_1->getSelectedRow(0), 3);
        EXPECT_EQ(editor.dw_1->getSelectedRow(3), 0);
    });
}

TEST_F(SoldOutEditor, ADoubleClickOnTheLastRowAnsweredYesRemovesThatDishAloneAndTheKeysComeBack)
{
    run("UPDATE cy_cpzl SET gqbz = '1' WHERE cpbm = 'CP001'");
    run("DELETE FROM updated");
    // The standard question, answered with a click on its Yes.
    std::vector<std::string> questions;
    testsupport::ModalAnswers answers([&](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            questions.push_back(box->text().toStdString());
            testsupport::clickThroughWindow(*box->button(QMessageBox::Yes));
        }
    });
    bool closedByF5 = false;
    edit([&](w_xt_gqxx& editor) {
        editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
        wp::DataWindow& soldOut = *editor.dw_2;
        ASSERT_EQ(codesOf(soldOut), (std::vector<std::string>{"CP001", "CP002"}));
        const QRect last = soldOut.visualRect(soldOut.model()->index(1, 0));
        testsupport::doubleClickThroughWindow(*soldOut.viewport(), last.center());
        EXPECT_EQ(codesOf(soldOut), (std::vector<std::string>{"CP001"}));
        EXPECT_EQ(questions, (std::vector<std::string>{"确实要删除当前项目吗？"}));
        // The box has gone: F5 from the keyboard reaches the editor and saves.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == editor.windowHandle(); }, 20000));
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_F5);
        closedByF5 = !editor.isVisible();
    });
    EXPECT_TRUE(closedByF5);
    EXPECT_EQ(updatedRows(), (std::vector<std::string>{"CP002:01:0"}));
}
