#include "tests/window-platform/EmbeddedDatabase.h"

#include "window-platform/core/ListLibrary.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/Window.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

wp::ColumnDefinition text(const char* name, int width = 10)
{
    wp::ColumnDefinition c;
    c.name = name;
    c.width = width;
    return c;
}

wp::BandObject detail(const char* name, int x, int width, const char* shown = "")
{
    wp::BandObject o;
    o.band = "detail";
    o.name = name;
    o.text = shown;
    o.geometry = {x, 4, width, 96};
    return o;
}

class DataWindowView : public wp_test::EmbeddedDatabase {
protected:
    void SetUp() override
    {
        EmbeddedDatabase::SetUp();
        makeDatabase("CREATE TABLE line (k TEXT, th TEXT, amount REAL);"
                     "CREATE TABLE room (th TEXT, mc TEXT);"
                     "INSERT INTO line VALUES ('b', '8', 12.1), ('a', '99', -1);"
                     "INSERT INTO room VALUES ('8', '八号'), ('8', '重复');");
        fillProfile(m_sqlca);
        ASSERT_EQ(m_sqlca.connect(), 0) << m_sqlca.SQLErrText;
        wp::ListDefinition rooms;
        rooms.name = "d_view_rooms";
        rooms.columns = {text("th"), text("mc")};
        rooms.select = "SELECT th, mc FROM room";
        wp::ListLibrary::add(rooms);
        wp::ListDefinition lines;
        lines.name = "d_view_lines";
        lines.columns = {text("k"), text("th"), text("amount")};
        lines.columns[1].dropDown = {"d_view_rooms", "th", "mc"};
        lines.columns[2].type = wp::ColumnType::Decimal;
        lines.columns[2].scale = 2;
        lines.select = "SELECT k, th, amount FROM line";
        lines.sort = "k A";
        lines.headerHeight = 0;
        lines.detailHeight = 200;
        lines.drawnColumns = {detail("amount", 900, 320), detail("th", 300, 640)};
        lines.computed = {detail("c_twice", 1300, 400)};
        lines.computed[0].expression = "view_test_twice";
        lines.texts = {detail("t_label", 10, 160, "甲\r\n乙")};
        wp::ListLibrary::add(lines);
        wp::registerRowFunction("view_test_twice", [](const wp::DataStore& list, long row) {
            return wp::Value(list.getItemString(row, "k") + list.getItemString(row, "k"));
        });
    }
    void TearDown() override
    {
        wp::ListLibrary::remove("d_view_rooms");
        wp::ListLibrary::remove("d_view_lines");
        EmbeddedDatabase::TearDown();
    }
    wp::Transaction m_sqlca;
};

} // namespace

TEST_F(DataWindowView, DrawsItsDetailObjectsLeftToRightWithTheirShownTexts)
{
    wp::Window window("w_view", {0, 0, 3000, 2000});
    auto* list = new wp::DataWindow(&window, "dw_1", {0, 0, 3000, 2000});
    ASSERT_TRUE(list->setDataObject("d_view_lines"));
    list->setTransObject(m_sqlca);
    ASSERT_EQ(list->retrieve(), 2);
    EXPECT_EQ(list->shownColumns(), (std::vector<std::string>{"t_label", "th", "amount", "c_twice"}));
    QAbstractItemModel* model = list->model();
    const auto shown
        = [&](int row, int column) { return model->data(model->index(row, column)).toString().toStdString(); };
    EXPECT_EQ(shown(0, 0), "甲\n乙");
    EXPECT_EQ(shown(1, 1), "八号"); // the first room 8 of the child list
    EXPECT_EQ(list->getItemString(2, "th"), "8");
    EXPECT_EQ(shown(0, 1), "99"); // no room 99: the stored code
    EXPECT_EQ(shown(1, 2), "12.10");
    EXPECT_EQ(shown(0, 2), "-1.00");
    EXPECT_EQ(shown(1, 3), "bb");
    EXPECT_EQ(list->columnWidth(1), 640 * 7 / 32);
    EXPECT_EQ(list->verticalHeader()->defaultSectionSize(), 50);
    EXPECT_TRUE(list->horizontalHeader()->isHidden());

    std::string hit;
    list->setClickedHandler([&](long, const std::string& object) { hit = object; });
    window.show();
    QApplication::processEvents();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(0, 3)).center());
    EXPECT_EQ(hit, "c_twice");
}

TEST_F(DataWindowView, ManyValueChangesRepaintOnceAndDoNotResetTheView)
{
    wp::Window window("w_view", {0, 0, 3000, 2000});
    auto* list = new wp::DataWindow(&window, "dw_1", {0, 0, 3000, 2000});
    ASSERT_TRUE(list->setDataObject("d_view_lines"));
    list->setTransObject(m_sqlca);
    ASSERT_EQ(list->retrieve(), 2);
    QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);
    QSignalSpy repaints(list->model(), &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 50; ++i)
        list->setItem(1, "k", wp::Value("k" + std::to_string(i)));
    QApplication::processEvents();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(repaints.count(), 1);
    EXPECT_EQ(list->model()->data(list->model()->index(0, 3)).toString().toStdString(), "k49k49");
}

TEST(WindowTimer, PeriodAndRemainingTimeCanBeRead)
{
    wp::Window window("w_timer", {0, 0, 1000, 1000});
    EXPECT_EQ(window.timerPeriod(), 0.0);
    EXPECT_EQ(window.timerRemaining(), -1);
    window.timerStart(30);
    EXPECT_EQ(window.timerPeriod(), 30.0);
    EXPECT_GT(window.timerRemaining(), 29000);
    EXPECT_LE(window.timerRemaining(), 30000);
    window.timerStart(0);
    EXPECT_EQ(window.timerPeriod(), 0.0);
}
