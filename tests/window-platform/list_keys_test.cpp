// Keys and clicks of lists and static texts: the arrow keys move a list's current row, a
// list's key handler sees its keys first, and a static text raises clicked.

#include "window-platform/core/ListDefinition.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/VirtualKeys.h"
#include "window-platform/gui/Window.h"

#include "tests/support/WindowMouse.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class w_keys : public wp::Window {
public:
    w_keys()
        : wp::Window("w_keys", {0, 0, 2000, 1600})
    {
        dw_1 = new wp::DataWindow(this, "dw_1", {0, 0, 1800, 1000}, 10);
        st_1 = new wp::StaticText(this, "st_1", {0, 1100, 800, 100}, "点我");
        wp::ListDefinition d;
        d.name = "d_keys";
        d.columns = {{"a", wp::ColumnType::Text, 10, "a"}};
        dw_1->setDefinition(d);
        for (int i = 0; i < 3; ++i)
            dw_1->setItem(dw_1->insertRow(0), "a", std::string(1, static_cast<char>('x' + i)));
    }
    void key(int virtualKey) override { windowKeys.push_back(virtualKey); }

    wp::DataWindow* dw_1;
    wp::StaticText* st_1;
    std::vector<int> windowKeys;
};

// The window open with its first row current and the highlight of the pass screens on its
// list, each row the event is raised for from now on recorded: setting the same row again
// inside the event raises it no second time.
void openWithTheHighlight(w_keys& w, std::vector<long>& changes)
{
    w.openWindow();
    wp::DataWindow& list = *w.dw_1;
    list.setRowFocusChangedHandler([&list, &changes](long row) {
        changes.push_back(row);
        list.setRow(row);
        list.selectRow(0, false);
        list.selectRow(row, true);
    });
    list.setRow(1);
    changes.clear();
}

} // namespace

TEST(ListKeys, ArrowsMoveTheCurrentRowWithinTheRowsAndRaiseRowFocusChanged)
{
    w_keys w;
    std::vector<long> changes;
    openWithTheHighlight(w, changes);
    w.dw_1->setFocus();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
        QTest::keyClick(w.dw_1, key);
    EXPECT_EQ(changes, (std::vector<long>{2, 3, 2})) << "no move past the last row";
    EXPECT_EQ(w.dw_1->getRow(), 2);
    EXPECT_EQ(w.dw_1->getSelectedRow(0), 2);
    EXPECT_EQ(w.dw_1->getSelectedRow(2), 0);
    EXPECT_TRUE(w.windowKeys.empty());
}

TEST(ListKeys, AListWithAKeyHandlerKeepsItsKeysAndOneWithoutPassesThemToTheWindow)
{
    w_keys w;
    w.openWindow();
    w.dw_1->setFocus();
    QTest::keyClick(w.dw_1, Qt::Key_Escape);
    QTest::keyClick(w.dw_1, Qt::Key_F5);
    EXPECT_EQ(w.windowKeys, (std::vector<int>{wp::vk::Escape, wp::vk::F5}));

    std::vector<int> listKeys;
    w.dw_1->setKeyHandler([&](int key) { listKeys.push_back(key); });
    w.windowKeys.clear();
    for (Qt::Key key : {Qt::Key_F5, Qt::Key_Return, Qt::Key_Down})
        QTest::keyClick(w.dw_1, key);
    EXPECT_EQ(listKeys, (std::vector<int>{wp::vk::F5, wp::vk::Return, wp::vk::Down}));
    EXPECT_TRUE(w.windowKeys.empty());
    EXPECT_EQ(w.dw_1->getRow(), 2) << "the arrow still moves the row after the handler";
}

TEST(ListKeys, ScrollToRowRefusesRowsOutsideTheList)
{
    w_keys w;
    w.dw_1->setRow(1);
    EXPECT_EQ(w.dw_1->scrollToRow(3), 1);
    EXPECT_EQ(w.dw_1->scrollToRow(0), -1);
    EXPECT_EQ(w.dw_1->scrollToRow(4), -1);
    EXPECT_EQ(w.dw_1->getRow(), 1) << "scrolling makes no row current";
}

TEST(ListClicks, ADoubleClickOutsideTheRowsNamesRowZero)
{
    w_keys w;
    w.openWindow();
    std::vector<long> rows;
    w.dw_1->setDoubleClickedHandler([&](long row, const std::string&) { rows.push_back(row); });
    QApplication::processEvents();
    const QPoint below(5, w.dw_1->viewport()->height() - 3);
    QTest::mousePress(w.dw_1->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseDClick(w.dw_1->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(rows, (std::vector<long>{0}));
}

TEST(StaticTextClick, AReleaseOverTheTextRaisesClicked)
{
    w_keys w;
    w.openWindow();
    int clicks = 0;
    w.st_1->setClickedHandler([&] { ++clicks; });
    QTest::mouseClick(w.st_1, Qt::LeftButton);
    QTest::mouseClick(w.st_1, Qt::RightButton);
    EXPECT_EQ(clicks, 1);
}

TEST(ListKeys, AChangeOfTheRowsRaisesRowFocusChangedForTheCurrentRowAlsoAtTheSameNumber)
{
    w_keys w;
    std::vector<long> changes;
    openWithTheHighlight(w, changes);
    // Rows read anew come unselected; the handler that highlights the current one must run.
    w.dw_1->selectRow(0, false);
    w.dw_1->sort();
    EXPECT_EQ(changes, (std::vector<long>{1}));
    EXPECT_TRUE(w.dw_1->isSelected(1));
    w.dw_1->reset();
    EXPECT_EQ(changes, (std::vector<long>{1})) << "no current row, no event";
}

TEST(ListClicks, AListWithKeyColumnsTakesADoubleClickForTheRowUnderItsFirstClick)
{
    struct Case {
        const char* rule;
        bool keyed;
        bool firstClickBelowTheRows;
        std::function<void(wp::DataWindow&)> betweenTheClicks;
        std::vector<std::string> raisedFor; // the `a` of the row each doubleclicked named; "" for row 0
    } cases[] = {
        {"the row moved between the clicks", true, false,
            [](wp::DataWindow& list) {
                list.setSort("a D");
                list.sort();
            },
            {"x"}},
        {"the row gone between the clicks", true, false, [](wp::DataWindow& list) { list.deleteRow(1); }, {}},
        {"nothing between the clicks", true, false, [](wp::DataWindow&) {}, {"x"}},
        {"the first click below the rows, a row under the second", true, true,
            [](wp::DataWindow& list) {
                for (int i = 0; i < 40; ++i)
                    list.setItem(list.insertRow(0), "a", std::string("new"));
            },
            {""}},
        {"without key columns: the row under the second click", false, false,
            [](wp::DataWindow& list) {
                list.setSort("a D");
                list.sort();
            },
            {"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        w_keys w;
        w.openWindow();
        wp::DataWindow& list = *w.dw_1;
        if (c.keyed)
            list.setKeyColumns({"a"});
        std::vector<std::string> raised;
        list.setDoubleClickedHandler([&](long row, const std::string&) {
            raised.push_back(row > 0 ? list.getItemString(row, "a") : "");
            EXPECT_EQ(list.getRow(), row > 0 ? row : list.getRow()) << "the row is current for its handler";
        });
        QApplication::processEvents();
        const QPoint at = c.firstClickBelowTheRows ? QPoint(5, list.viewport()->height() - 3)
                                                   : list.visualRect(list.model()->index(0, 0)).center();
        testsupport::doubleClickThroughWindow(*list.viewport(), at, [&] { c.betweenTheClicks(list); });
        EXPECT_EQ(raised, c.raisedFor);
    }
}
