#include "dish-serving/layout/WindowLayoutAdapter.h"
#include "dish-serving/startup/Globals.h"

#include "tests/window-platform/EmbeddedDatabase.h"

#include "window-platform/core/ListLibrary.h"
#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/Window.h"

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// The caption table as a test defines it: one table, rows in id order.
const char* kSchema = "CREATE TABLE yyxx (id INTEGER PRIMARY KEY, xmmc TEXT, xmmc1 TEXT, xmmc2 TEXT, xmmc3 TEXT,"
                      " xmmc4 TEXT, xmmc5 TEXT);"
                      "INSERT INTO yyxx VALUES (1, '保存', 'Save', NULL, '', NULL, NULL);"
                      "INSERT INTO yyxx VALUES (2, '保存', 'Second', NULL, NULL, NULL, NULL);"
                      "INSERT INTO yyxx VALUES (3, '名称', 'Name', NULL, 'Nom', NULL, NULL);"
                      "INSERT INTO yyxx VALUES (4, 'Chef''s', 'Cook', NULL, NULL, NULL, NULL);"
                      "INSERT INTO yyxx VALUES (5, '单价', 'Price', 'Prix', NULL, NULL, NULL);";

wp::ListDefinition captionTable()
{
    wp::ListDefinition d;
    d.name = "d_xt_yyxx";
    for (const char* column : {"xmmc", "xmmc1", "xmmc2", "xmmc3", "xmmc4", "xmmc5"})
        d.columns.push_back({column, wp::ColumnType::Text, 40, column});
    d.select = "SELECT xmmc, xmmc1, xmmc2, xmmc3, xmmc4, xmmc5 FROM yyxx ORDER BY id";
    return d;
}

// A list whose SELECT holds the caption 名称 outside any label, before the labels.
wp::ListDefinition dishList()
{
    wp::ListDefinition d;
    d.name = "d_dishes";
    d.columns = {{"mc", wp::ColumnType::Text, 20, "mc"}, {"dj", wp::ColumnType::Real, 0, "dj"}};
    d.select = "SELECT mc, dj FROM yyxx WHERE mc <> '名称'";
    d.texts = {{"mc_t", "header", "名称", {9, 8, 300, 64}}, {"dj_t", "header", "单价", {320, 8, 200, 64}}};
    return d;
}

struct CaptionWindow : wp::Window {
    CaptionWindow()
        : wp::Window("w_caption", {0, 0, 2057, 992})
    {
        save = new wp::CommandButton(this, "cb_save", {10, 10, 200, 64}, 10, "保存");
        quoted = new wp::CommandButton(this, "cb_chef", {10, 100, 200, 64}, 20, "Chef's");
        unknown = new wp::CommandButton(this, "cb_other", {10, 200, 200, 64}, 30, "其它");
        blank = new wp::CommandButton(this, "cb_blank", {10, 300, 200, 64}, 40, "");
        list = new wp::DataWindow(this, "dw_1", {300, 10, 1500, 800});
        list->setDataObject("d_dishes");
        list->insertRow(0); // re-creation from syntax would drop it
    }
    wp::CommandButton* save;
    wp::CommandButton* quoted;
    wp::CommandButton* unknown;
    wp::CommandButton* blank;
    wp::DataWindow* list;
};

class CaptionTranslation : public wp_test::EmbeddedDatabase {
protected:
    void SetUp() override
    {
        EmbeddedDatabase::SetUp();
        makeDatabase(kSchema);
        fillProfile(sqlca);
        ASSERT_EQ(sqlca.connect(), 0) << sqlca.SQLErrText;
        wp::ListLibrary::add(captionTable());
        wp::ListLibrary::add(dishList());
    }
    void TearDown() override
    {
        sqlca.disconnect();
        wp::ListLibrary::remove("d_xt_yyxx");
        wp::ListLibrary::remove("d_dishes");
        gs_yyxx.clear();
        EmbeddedDatabase::TearDown();
    }
    wp::FixedScreen m_screen{wp::Environment{800, 600}};
};

} // namespace

TEST_F(CaptionTranslation, ALanguageCodeSelectsItsColumnAndTheFirstRowCounts)
{
    gs_yyxx = "1";
    CaptionWindow w;
    f_resize(w);
    EXPECT_EQ(w.save->text(), "Save");
    EXPECT_EQ(w.quoted->text(), "Cook") << "a caption with a quote is looked up like any other";
    EXPECT_EQ(w.unknown->text(), "其它");
    EXPECT_EQ(w.blank->text(), "");
    EXPECT_EQ(w.list->describe("mc_t.text"), "Name");
    EXPECT_EQ(w.list->describe("dj_t.text"), "Price");
    EXPECT_EQ(w.list->getSqlSelect(), "SELECT mc, dj FROM yyxx WHERE mc <> '名称'")
        << "only the label's own text is replaced";
    EXPECT_EQ(w.list->rowCount(), 0) << "the list was made anew from its syntax";
}

TEST_F(CaptionTranslation, AnEmptyTranslationKeepsTheDesignedCaption)
{
    gs_yyxx = "3";
    CaptionWindow w;
    f_resize(w);
    EXPECT_EQ(w.save->text(), "保存");
    EXPECT_EQ(w.list->describe("mc_t.text"), "Nom");
}

TEST_F(CaptionTranslation, WithoutALanguageTheDesignedColumnIsUsed)
{
    for (const char* code : {"", " 1", "6"}) {
        gs_yyxx = code;
        CaptionWindow w;
        f_resize(w);
        EXPECT_EQ(w.save->text(), "保存") << code;
        EXPECT_EQ(w.list->describe("mc_t.text"), "名称") << code;
        EXPECT_EQ(w.list->rowCount(), 0) << "found labels re-create the list even unchanged; code " << code;
    }
}

TEST_F(CaptionTranslation, ANullTranslationEndsTheLabelScan)
{
    // 名称 has no language-2 caption (null), so the scan stops before 单价.
    gs_yyxx = "2";
    CaptionWindow w;
    f_resize(w);
    EXPECT_EQ(w.list->describe("dj_t.text"), "单价");
    EXPECT_EQ(w.list->rowCount(), 1) << "nothing replaced, the list is not touched";
}

TEST_F(CaptionTranslation, NoCaptionFoundChangesNothing)
{
    wp::ListDefinition other = dishList();
    other.texts = {{"mc_t", "header", "菜名", {9, 8, 300, 64}}};
    wp::ListLibrary::add(other);
    gs_yyxx = "1";
    CaptionWindow w;
    f_resize(w);
    EXPECT_EQ(w.list->describe("mc_t.text"), "菜名");
    EXPECT_EQ(w.list->rowCount(), 1);
}

TEST_F(CaptionTranslation, ACaptionTableTheDatabaseRefusesIsNotReported)
{
    wp::ListDefinition broken = captionTable();
    broken.select = "SELECT xmmc, xmmc1, xmmc2, xmmc3, xmmc4, xmmc5 FROM nosuch";
    wp::ListLibrary::add(broken);
    wp::ScriptedMessageBoxes boxes;
    gs_yyxx = "1";
    CaptionWindow w;
    f_resize(w);
    EXPECT_EQ(w.save->text(), "保存");
    EXPECT_EQ(w.list->describe("mc_t.text"), "名称");
    EXPECT_EQ(w.list->rowCount(), 1) << "nothing found, the list is not touched";
    EXPECT_EQ(w.geometryUnits(), (wp::UnitRect{800, 704, 2057, 992})) << "scaling and centring go on";
    EXPECT_TRUE(boxes.shown().empty());
}
