// Keys and clicks of lists and static texts: the arrow keys move a list's current row, a
// list's key handler sees its keys first, and a static text raises clicked.

#include "window-platform/core/ListDefinition.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/VirtualKeys.h"
#include "window-platform/gui/Window.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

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

} // namespace

TEST(ListKeys, ArrowsMoveTheCurrentRowWithinTheRowsAndRaiseRowFocusChanged)
{
    w_keys w;
    w.openWindow();
    std::vector<long> changes;
    w.dw_1->setRowFocusChangedHandler([&](long row) {
        changes.push_back(row);
        // The highlight of the pass screens: setting the same row again inside the event
        // raises it no second time.
        w.dw_1->setRow(row);
        w.dw_1->selectRow(0, false);
        w.dw_1->selectRow(row, true);
    });
    w.dw_1->setRow(1);
    changes.clear();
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
