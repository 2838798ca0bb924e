#include "tests/dish-serving/pass/CashierPeer.h"
#include "tests/dish-serving/pass/PassDatabase.h"
#include "tests/support/WindowMouse.h"

#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/pass/w_cc_xfmm.h"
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
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

using quillet::sqlca;
using quillet::w_cc_main;

namespace {

class PassWindow : public pass_test::PassDatabase {
protected:
    void SetUp() override
    {
        PassDatabase::SetUp();
        writeSetup("[CTSY]\nCTBM=01\n");
    }
    void TearDown() override
    {
        m_window.reset();
        PassDatabase::TearDown();
    }
    void writeSetup(const std::string& text)
    {
        quillet::gs_infile = path("SETUP.CFG");
        std::ofstream(quillet::gs_infile) << text;
    }
    w_cc_main& open()
    {
        m_window = std::make_unique<w_cc_main>();
        m_window->openWindow();
        return *m_window;
    }
    // Picks an item of a drop-down list as the user does.
    static void pick(wp::DropDownListBox& list, const std::string& item)
    {
        const int index = list.findItem(item) - 1;
        ASSERT_GE(index, 0) << item;
        list.setCurrentIndex(index);
        emit list.activated(index);
    }
    static std::vector<std::string> visibleLists(const w_cc_main& w)
    {
        std::vector<std::string> shown;
        for (const wp::DataWindow* list : {w.dw_00, w.dw_1, w.dw_2, w.dw_3, w.dw_4}) {
            if (!list->isHidden())
                shown.push_back(list->name());
        }
        return shown;
    }
    static std::vector<std::string> mapRow(const w_cc_main& w, long row, char letter, int cells)
    {
        std::vector<std::string> values;
        for (int cell = 1; cell <= cells; ++cell)
            values.push_back(
                w.dw_00->getItemString(row, std::string(1, letter) + (cell < 10 ? "0" : "") + std::to_string(cell)));
        return values;
    }
    void room(const std::string& th, const std::string& zt00, pass_test::Fields more = {})
    {
        more.emplace("ctbm", "01");
        more.emplace("th", th);
        more.emplace("zt00", zt00);
        insert("cy_bfmc", more);
    }

    wp::FixedScreen m_screen{wp::Environment{1024, 768}};
    wp::ScriptedMessageBoxes m_boxes;
    std::unique_ptr<w_cc_main> m_window;
};

using Strings = std::vector<std::string>;

} // namespace

TEST_F(PassWindow, OpensWithItsTimerAtOneSecondAndEachTickRefreshesAndRestartsItAtThirty)
{
    insert("xt_dmb", {{"lb", "1"}, {"xm", "区位名称"}, {"bm", " 01"}, {"mc", "大厅"}});
    insert("xt_dmb", {{"lb", "1"}, {"xm", "区位名称"}, {"bm", "02"}, {"mc", "包房 "}});
    dish("C001", "01");
    openOrderWithLine("A1", "001", {{"zzbz", "1"}});
    openOrderWithLine("A2", "001");

    w_cc_main& w = open();
    EXPECT_EQ(w.title(), "Quillet");
    EXPECT_EQ(w.is_ctbm, "01");
    EXPECT_EQ(w.ii_twsl, 8);
    EXPECT_EQ(w.ii_op, 1);
    EXPECT_TRUE(w.rb_1->isChecked());
    EXPECT_EQ(visibleLists(w), (Strings{"dw_00", "dw_1", "dw_3"})) << "the checked view's lists alone, before a tick";
    EXPECT_EQ(w.timerPeriod(), 1.0);
    EXPECT_EQ(w.st_xx->text(), "");
    EXPECT_EQ(w.dw_1->rowCount(), 2);
    ASSERT_EQ(w.ddlb_qw->totalItems(), 3);
    EXPECT_EQ(w.ddlb_qw->itemText(0).toStdString(), "");
    EXPECT_EQ(w.ddlb_qw->itemText(1).toStdString(), "[01] 大厅");
    EXPECT_EQ(w.ddlb_qw->itemText(2).toStdString(), "[02] 包房 ");

    w.timer();
    EXPECT_EQ(w.timerPeriod(), 30.0);
    EXPECT_GT(w.timerRemaining(), 29000);
    EXPECT_EQ(w.st_xx->text(), "总单数:2  总菜品数:2  已出品:1  未出品:1");

    // A line the cashier commits meanwhile shows at the next tick.
    openOrderWithLine("A3", "001");
    w.timer();
    EXPECT_EQ(w.dw_1->rowCount(), 3);
    EXPECT_EQ(w.st_xx->text(), "总单数:3  总菜品数:3  已出品:1  未出品:2");
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(PassWindow, TheServingFilterHidesLinesButNotTheirCountsAndRestartsTheTimer)
{
    dish("C001", "01");
    openOrderWithLine("A1", "001", {{"zzbz", "1"}});
    openOrderWithLine("A2", "001");
    w_cc_main& w = open();
    w.timerStart(1);

    pick(*w.ddlb_zt, "未出品");
    EXPECT_EQ(w.timerPeriod(), 30.0);
    EXPECT_EQ(w.dw_1->rowCount(), 1);
    EXPECT_EQ(w.dw_1->getItemString(1, "cydh"), "A2");
    EXPECT_EQ(w.st_xx->text(), "总单数:2  总菜品数:2  已出品:1  未出品:1");
    pick(*w.ddlb_zt, "全部");
    EXPECT_EQ(w.dw_1->rowCount(), 2);

    // The view buttons leave the timer alone.
    w.timerStart(1);
    testsupport::clickThroughWindow(*w.rb_2);
    EXPECT_EQ(w.ii_op, 2);
    EXPECT_EQ(w.timerPeriod(), 1.0);
}

TEST_F(PassWindow, ViewsShowTheirListsAndKeepTheOrderLines)
{
    dish("C001", "01");
    openOrderWithLine("A1", "001");
    w_cc_main& w = open();
    ASSERT_EQ(w.dw_3->retrieve({wp::Value("A1")}), 1);

    struct Step {
        std::function<void()> act;
        int view;
        wp::RadioButton* checked;
        Strings lists;
    };
    const Step steps[] = {
        {[&] { testsupport::clickThroughWindow(*w.rb_2); }, 2, w.rb_2, {"dw_1", "dw_2", "dw_3"}},
        {[&] { testsupport::clickThroughWindow(*w.rb_4); }, 4, w.rb_4, {"dw_1", "dw_4"}},
        {[&] { pick(*w.ddlb_ft, "全部"); }, 1, w.rb_1, {"dw_00", "dw_1", "dw_3"}},
        {[&] { testsupport::clickThroughWindow(*w.rb_4); }, 4, w.rb_4, {"dw_1", "dw_4"}},
        {[&] { pick(*w.ddlb_qw, ""); }, 1, w.rb_1, {"dw_00", "dw_1", "dw_3"}},
        {[&] { testsupport::clickThroughWindow(*w.rb_1); }, 1, w.rb_1, {"dw_00", "dw_1", "dw_3"}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(w.ii_op, step.view);
        for (const wp::RadioButton* button : {w.rb_1, w.rb_2, w.rb_4})
            EXPECT_EQ(button->isChecked(), button == step.checked) << button->name() << " at view " << step.view;
        EXPECT_EQ(visibleLists(w), step.lists) << step.view;
        EXPECT_EQ(w.dw_3->rowCount(), 1);
        EXPECT_TRUE(w.sle_tm->hasFocus() || !QApplication::focusWidget());
    }
}

TEST_F(PassWindow, TheViewButtonsStandOnSilver)
{
    w_cc_main& w = open();
    QApplication::processEvents();
    const QImage painted = w.grab().toImage();
    for (const wp::RadioButton* button : {w.rb_1, w.rb_2, w.rb_4}) {
        // The colour of most of the button's pixels: what lies behind its mark and caption.
        std::map<QRgb, int> colours;
        const QRect box = button->geometry();
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x)
                ++colours[painted.pixel(x, y)];
        }
        const auto most = std::max_element(
            colours.begin(), colours.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_EQ(QColor(most->first), QColor(192, 192, 192)) << button->name();
    }
}

TEST_F(PassWindow, TheDishListKeepsItsScrollAcrossEveryRefresh)
{
    dish("C001", "01");
    for (int order = 10; order < 50; ++order)
        openOrderWithLine("O" + std::to_string(order), "001", {{"fwyxm", "小王"}});
    w_cc_main& w = open();
    w.timer();
    QApplication::processEvents();
    wp::DataWindow& lines = *w.dw_1;
    QScrollBar& across = *lines.horizontalScrollBar();
    QScrollBar& down = *lines.verticalScrollBar();
    ASSERT_GT(across.maximum(), 0);
    ASSERT_GT(down.maximum(), 0);
    // The cook scrolls to the waiters and down the list, then the refreshes come.
    across.setValue(across.maximum());
    down.setValue(down.maximum() / 2);
    const int left = across.value();
    const int top = down.value();
    const std::pair<const char*, std::function<void()>> refreshes[] = {
        {"the 30-second tick", [&] { w.timer(); }},
        {"the serving filter", [&] { pick(*w.ddlb_zt, "全部"); }},
        {"a view button", [&] { testsupport::clickThroughWindow(*w.rb_2); }},
    };
    for (const auto& [what, refresh] : refreshes) {
        refresh();
        QApplication::processEvents();
        EXPECT_EQ(across.value(), left) << what;
        EXPECT_EQ(down.value(), top) << what;
        const QRect waiter = lines.drawnCell(lines.rowAt(0) + 1, "fwyxm").box;
        EXPECT_TRUE(lines.viewport()->geometry().intersects(waiter)) << what << ": 服务员 in view";
    }
}

TEST_F(PassWindow, AHalfTypedBarcodeSurvivesTheTimerButNoOtherRefresh)
{
    w_cc_main& w = open();
    w.activateWindow();
    w.sle_tm->setFocus();
    QTest::keyClicks(w.sle_tm, QStringLiteral("12305"));
    w.timer();
    EXPECT_EQ(w.sle_tm->text(), "12305");
    w.wf_dw_find();
    EXPECT_EQ(w.sle_tm->text(), "");
}

TEST_F(PassWindow, TheRoomMapPlacesTheRoomsOfItsRestaurantNarrowedByAreaAndState)
{
    insert("xt_jbcs", {{"dmlb", "系统"}, {"dmbh", "XT_CCSL"}, {"dmz", "8"}});
    const char* states[] = {"OC", "DO", "BL", "BD", "OD", "VC", "VD", "OO", "BL"};
    for (int i = 0; i < 9; ++i)
        room(std::to_string(i + 1 == 9 ? 10 : i + 1), states[i], {{"xsbz", i < 4 ? "A1'" : "B"}, {"mc", "房"}});
    room("1", "OC", {{"ctbm", "02"}});
    w_cc_main& w = open();
    w.timer();
    ASSERT_EQ(w.dw_00->rowCount(), 2);
    EXPECT_EQ(w.dw_00->getItemString(1, "lch"), "02");
    EXPECT_EQ(mapRow(w, 1, 'f', 8), (Strings{"1", "10", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(w.dw_00->getItemString(2, "lch"), "03");
    EXPECT_EQ(mapRow(w, 2, 'f', 2), (Strings{"8", ""}));
    EXPECT_EQ(w.dw_00->getItemString(1, "z02"), "BL");

    pick(*w.ddlb_ft, "预定");
    ASSERT_EQ(w.dw_00->rowCount(), 1);
    EXPECT_EQ(mapRow(w, 1, 'f', 3), (Strings{"10", "3", ""}));

    insert("xt_dmb", {{"lb", "1"}, {"xm", "区位名称"}, {"bm", "A1'"}, {"mc", "x"}});
    m_window.reset();
    w_cc_main& again = open();
    pick(*again.ddlb_ft, "全部");
    pick(*again.ddlb_qw, "[A1'] x");
    ASSERT_EQ(again.dw_00->rowCount(), 1);
    EXPECT_EQ(mapRow(again, 1, 'f', 5), (Strings{"1", "2", "3", "4", ""}));
}

TEST_F(PassWindow, TheRoomMapFindsTheRoomsOfARestaurantCodeHoldingQuotes)
{
    writeSetup("[CTSY]\nCTBM=0'1\n");
    room("5", "VC", {{"ctbm", "0'1"}, {"xsbz", "A'"}});
    room("6", "VC", {{"ctbm", "0'1"}, {"xsbz", "B"}});
    room("7", "VC", {{"ctbm", "0''1"}});
    room("8", "VC");
    insert("xt_dmb", {{"lb", "1"}, {"xm", "区位名称"}, {"bm", "A'"}, {"mc", "x"}});
    w_cc_main& w = open();
    EXPECT_EQ(w.is_ctbm, "0'1");
    w.timer();
    ASSERT_EQ(w.dw_0->rowCount(), 2);
    EXPECT_EQ(w.dw_0->getItemString(1, "th"), "5");
    EXPECT_EQ(w.dw_0->getItemString(2, "th"), "6");
    pick(*w.ddlb_qw, "[A'] x");
    ASSERT_EQ(w.dw_0->rowCount(), 1);
    EXPECT_EQ(w.dw_0->getItemString(1, "th"), "5");
}

TEST_F(PassWindow, CellsPastTheTenthAreHeldAndWithoutTheSettingARowHoldsEight)
{
    insert("xt_jbcs", {{"dmlb", "系统"}, {"dmbh", "XT_CCSL"}, {"dmz", "12"}});
    for (int i = 1; i <= 12; ++i)
        room(i < 10 ? "0" + std::to_string(i) : std::to_string(i), "VC");
    w_cc_main& w = open();
    EXPECT_EQ(w.ii_twsl, 12);
    w.timer();
    ASSERT_EQ(w.dw_00->rowCount(), 1);
    EXPECT_EQ(w.dw_00->getItemString(1, "f12"), "12");
    EXPECT_EQ(w.dw_00->getItemString(1, "m11"), "11\r\n\r\n");
    EXPECT_EQ(w.dw_00->shownColumns().size(), 10u);
    EXPECT_EQ(w.dw_00->shownColumns().back(), "m10");

    m_window.reset();
    writeSetup("[CTSY]\n");
    wp::Transaction cashier;
    fillProfile(cashier);
    ASSERT_EQ(cashier.connect(), 0);
    ASSERT_EQ(cashier.execute("DELETE FROM xt_jbcs"), 0);
    ASSERT_EQ(cashier.commit(), 0);
    w_cc_main& plain = open();
    EXPECT_EQ(plain.ii_twsl, 8);
    EXPECT_EQ(plain.is_ctbm, "01");
    plain.timer();
    EXPECT_EQ(plain.dw_00->rowCount(), 2);
    EXPECT_TRUE(m_boxes.shown().empty());
}

TEST_F(PassWindow, AFailedOrderRetrievalCountsMinusOneAndItsErrorBoxNeverReentersTheRefresh)
{
    // A box that, like the nested loop of a real one, lets the timer fire while it shows.
    class TickingBoxes : public wp::MessageBoxes {
    public:
        explicit TickingBoxes(w_cc_main*& window)
            : m_window(window)
            , m_install(*this)
        {
        }
        int show(const wp::MessageBoxRequest&) override
        {
            ++shown;
            if (m_window && shown < 10)
                m_window->timer();
            return 1;
        }
        int shown = 0;

    private:
        w_cc_main*& m_window;
        wp::ScopedInstall<wp::MessageBoxes> m_install;
    };
    w_cc_main* window = nullptr;
    TickingBoxes boxes(window);
    w_cc_main& w = open();
    window = &w;
    wp::Transaction cashier;
    fillProfile(cashier);
    ASSERT_EQ(cashier.connect(), 0);
    ASSERT_EQ(cashier.execute("ALTER TABLE cy_ctxf RENAME TO cy_ctxf_gone"), 0);
    ASSERT_EQ(cashier.commit(), 0);

    w.timerStart(1);
    w.wf_dw_find();
    // The order list and the dish lines (which read the orders) fail: two boxes, no more.
    EXPECT_EQ(boxes.shown, 2);
    EXPECT_EQ(w.st_xx->text(), "总单数:-1  总菜品数:0  已出品:0  未出品:0");
    EXPECT_EQ(w.timerPeriod(), 30.0);
}

TEST_F(PassWindow, ShowsTheDayTheCashierPeerWrites)
{
    pass_test::cashierWrites("sample.sql");
    w_cc_main& w = open();
    w.timer();
    EXPECT_EQ(w.ii_twsl, 5);
    EXPECT_EQ(w.st_xx->text(), "总单数:2  总菜品数:5  已出品:1  未出品:4");
    ASSERT_EQ(w.dw_00->rowCount(), 2);
    EXPECT_EQ(w.dw_00->getItemString(1, "m01"), "牡丹厅\r\n东方公司\r\n全单叫起");
    EXPECT_EQ(w.dw_00->getItemString(1, "m03"), "海棠厅\r\n王先生\r\n18:30");
    EXPECT_EQ(w.dw_00->getItemString(1, "m05"), "A1\r\n\r\n");
    // Positions past the grid's columns and rows give empty results.
    EXPECT_EQ(w.dw_00->setItem(1, "f31", wp::Value("x")), -1);
    EXPECT_EQ(w.dw_00->getItemString(99, "m01"), "");

    pass_test::cashierWrites("add_order.sql");
    testsupport::clickThroughWindow(*w.rb_4);
    EXPECT_EQ(w.st_xx->text(), "总单数:3  总菜品数:7  已出品:1  未出品:6");
    ASSERT_EQ(w.dw_4->rowCount(), 1);
    EXPECT_EQ(w.dw_4->displayText(1, "bmbh"), "凉菜");
    EXPECT_EQ(w.dw_4->getItemString(1, "xsdj"), "12.10");
    EXPECT_TRUE(m_boxes.shown().empty());

    // The day's operator leaves through the exit button with the sample's password.
    wp::ScriptedResponseWindows windows;
    windows.script([](wp::Window& window) {
        auto& prompt = dynamic_cast<quillet::w_cc_xfmm&>(window);
        QTest::keyClicks(prompt.sle_1, QStringLiteral("6688"));
        QTest::keyClick(prompt.sle_1, Qt::Key_Return);
    });
    testsupport::clickThroughWindow(*w.cb_esc);
    EXPECT_EQ(windows.opened(), (Strings{"w_cc_xfmm"}));
    EXPECT_TRUE(m_boxes.shown().empty()) << "no 密码错误";
    EXPECT_EQ(quillet::gs_find.scode, "001");
    EXPECT_EQ(quillet::gs_find.sname, "值班经理");
    EXPECT_FALSE(w.isVisible());
}

TEST_F(PassWindow, ARestaurantCodePresentButEmptyStaysEmpty)
{
    writeSetup("[CTSY]\nCTBM=\n");
    EXPECT_EQ(open().is_ctbm, "");
}
