#include "tests/window-platform/EmbeddedDatabase.h"

#include "dish-serving/startup/Globals.h"

#include "window-platform/core/ListLibrary.h"
#include "window-platform/core/TextFunctions.h"
#include "window-platform/gui/CommandButton.h"
#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/Events.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/ResponseWindows.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"
#include "window-platform/gui/VirtualKeys.h"
#include "window-platform/gui/Window.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using quillet::gs_find;

namespace {

// A dialog in the programs' manner: two edits and two buttons; Enter moves on like Tab
// (posted), F2 confirms after a question, Esc cancels; the answer goes back in gs_find.
class w_connect : public wp::Window {
public:
    w_connect()
        : wp::Window("w_connect", {0, 0, 2057, 992}, Frame::NoTitleBar)
    {
        sle_server = new wp::SingleLineEdit(this, "sle_server", {814, 216, 1111, 108}, 10);
        sle_code
            = new wp::SingleLineEdit(this, "sle_code", {814, 360, 1111, 108}, 20, wp::SingleLineEdit::Style::Password);
        cb_esc = new wp::CommandButton(this, "cb_esc", {1106, 836, 626, 108}, 40, "取消返回_Esc");
        cb_f2 = new wp::CommandButton(this, "cb_f2", {320, 836, 626, 108}, 30, "连接数据库_F2");
        st_1 = new wp::StaticText(this, "st_1", {498, 36, 978, 124}, "连接数据库");
        for (wp::SingleLineEdit* edit : {sle_server, sle_code})
            edit->setKeyHandler([this](int key) { edit_us_key(key); });
        sle_server->setModifiedHandler([this] { ++modifiedCount; });
        connect(cb_f2, &QPushButton::clicked, this, [this] { cb_f2_clicked(); });
        connect(cb_esc, &QPushButton::clicked, this, [this] { cb_esc_clicked(); });
    }

    void open() override
    {
        gs_find.scode.clear();
        sle_server->setText(gs_find.sname);
    }
    void key(int virtualKey) override
    {
        if (virtualKey == wp::vk::F2)
            cb_f2->performClick();
        else if (virtualKey == wp::vk::Escape)
            cb_esc->performClick();
        else if (virtualKey == wp::vk::Return)
            wp::post(*this, wp::message::KeyDown, wp::vk::Tab, 0);
    }
    void edit_us_key(int virtualKey)
    {
        if (virtualKey == wp::vk::Return)
            wp::post(*QApplication::focusWidget(), wp::message::KeyDown, wp::vk::Tab, 0);
    }
    void cb_f2_clicked()
    {
        if (wp::messageBox("系统提示", "连接吗?", wp::Icon::Question, wp::Buttons::YesNo, 2) != 1)
            return;
        gs_find.scode = "1";
        gs_find.sname = wp::trim(sle_server->text());
        close();
    }
    void cb_esc_clicked()
    {
        gs_find.scode.clear();
        close();
    }

    wp::SingleLineEdit* sle_server;
    wp::SingleLineEdit* sle_code;
    wp::CommandButton* cb_esc;
    wp::CommandButton* cb_f2;
    wp::StaticText* st_1;
    int modifiedCount = 0;
};

void showActive(wp::Window& w)
{
    w.openWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

QWidget* focused() { return QApplication::focusWidget(); }

} // namespace

TEST(Window, ControlsAreFoundByNameAndTabFollowsTheTabOrder)
{
    w_connect w;
    showActive(w);
    auto* server = w.findChild<QLineEdit*>(QStringLiteral("sle_server"));
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("cb_f2"))->text().toStdString(), "连接数据库_F2");
    EXPECT_EQ(w.controlArray().size(), 5u);
    EXPECT_EQ(focused(), server) << "the first control in tab order has the focus";
    const char* order[] = {"sle_code", "cb_f2", "cb_esc", "sle_server"};
    for (const char* next : order) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_EQ(focused()->objectName().toStdString(), next);
    }
}

TEST(Window, EnterMovesToTheNextControlThroughAPostedTab)
{
    w_connect w;
    showActive(w);
    QTest::keyClick(w.sle_server, Qt::Key_Return);
    EXPECT_EQ(focused(), w.sle_server) << "the Tab is posted, not sent";
    QApplication::processEvents();
    EXPECT_EQ(focused(), w.sle_code);
    QTest::keyClick(w.sle_code, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(focused(), w.cb_f2);
    QTest::keyClick(w.cb_f2, Qt::Key_Return); // a window key there: posts Tab too
    QApplication::processEvents();
    EXPECT_EQ(focused(), w.cb_esc);
}

TEST(Window, ModifiedRunsForUserChangesOnEnterOrFocusLoss)
{
    w_connect w;
    showActive(w);
    w.sle_server->setText("set by code");
    QTest::keyClick(w.sle_server, Qt::Key_Return);
    EXPECT_EQ(w.modifiedCount, 0);
    QTest::keyClicks(w.sle_server, QStringLiteral("abc"));
    QTest::keyClick(w.sle_server, Qt::Key_Return);
    EXPECT_EQ(w.modifiedCount, 1);
    QTest::keyClicks(w.sle_server, QStringLiteral("d"));
    w.sle_code->setFocus();
    EXPECT_EQ(w.modifiedCount, 2);
}

// A window with what the user typed in its field, closed as the programs close it, or
// destroyed while it is still shown and has the keyboard (Qt closes it from its own
// destructor, after the derived window is gone). Closed, the field's `modified` and the
// window's slot on the field's signal run; destroyed, none of the window's scripts runs.
TEST(Window, ADestroyedShownWindowRunsNoneOfItsScriptsAsQtClosesIt)
{
    struct Counts {
        int modified = 0;
        int editingFinished = 0;
    };
    class w_typed : public wp::Window {
    public:
        explicit w_typed(Counts& counts)
            : wp::Window("w_typed", {0, 0, 2057, 992})
            , m_counts(counts)
        {
            sle_1 = new wp::SingleLineEdit(this, "sle_1", {814, 216, 1111, 108}, 10);
            sle_1->setModifiedHandler([this] { ++m_counts.modified; });
            connect(sle_1, &QLineEdit::editingFinished, this, [this] { ++m_counts.editingFinished; });
        }
        wp::SingleLineEdit* sle_1;

    private:
        Counts& m_counts;
    };
    for (const bool closedFirst : {true, false}) {
        SCOPED_TRACE(closedFirst ? "closed, then destroyed" : "destroyed while shown");
        Counts counts;
        auto w = std::make_unique<w_typed>(counts);
        showActive(*w);
        ASSERT_EQ(focused(), w->sle_1);
        QTest::keyClicks(w->sle_1, QStringLiteral("00123"));
        if (closedFirst)
            w->close();
        w.reset();
        QApplication::processEvents();
        EXPECT_EQ(counts.modified, closedFirst ? 1 : 0);
        EXPECT_EQ(counts.editingFinished, closedFirst ? 1 : 0);
    }
}

TEST(Window, FunctionKeysInAnEditFieldDoNotReachTheWindow)
{
    wp::ScriptedMessageBoxes boxes;
    w_connect w;
    showActive(w);
    QTest::keyClick(w.sle_server, Qt::Key_F2);
    EXPECT_TRUE(boxes.shown().empty());
    w.cb_esc->setFocus();
    QTest::keyClick(w.cb_esc, Qt::Key_F2);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST(Window, AScriptedMessageBoxIsRecordedAndAnswered)
{
    wp::ScriptedMessageBoxes boxes;
    boxes.answer(2); // No
    boxes.answer(1); // Yes
    w_connect w;
    showActive(w);
    QTest::keyClicks(w.sle_server, QStringLiteral("  HOST\\KORVENT "));
    w.cb_f2->setFocus();
    QTest::keyClick(w.cb_f2, Qt::Key_F2);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "系统提示");
    EXPECT_EQ(boxes.shown()[0].icon, wp::Icon::Question);
    EXPECT_EQ(boxes.shown()[0].buttons, wp::Buttons::YesNo);
    EXPECT_EQ(boxes.shown()[0].defaultButton, 2);
    EXPECT_TRUE(w.isVisible()) << "No goes no further";
    QTest::keyClick(w.cb_f2, Qt::Key_F2);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(gs_find.scode, "1");
    EXPECT_EQ(gs_find.sname, "HOST\\KORVENT");
}

TEST(Window, AModalResponseWindowAnswersThroughTheParameterRecord)
{
    wp::ScriptedResponseWindows windows;
    wp::ScriptedMessageBoxes boxes;
    boxes.answer(1);
    windows.script([](wp::Window& dialog) {
        auto* server = dialog.findChild<wp::SingleLineEdit*>(QStringLiteral("sle_server"));
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->text(), "proposed") << "the dialog read its argument";
        server->setText("chosen");
        dialog.findChild<wp::CommandButton*>(QStringLiteral("cb_f2"))->performClick();
    });
    gs_find.sname = "proposed";
    gs_find.scode = "stale";
    {
        w_connect dialog;
        wp::openResponse(dialog);
    }
    EXPECT_EQ(windows.opened(), (std::vector<std::string>{"w_connect"}));
    EXPECT_EQ(gs_find.scode, "1");
    EXPECT_EQ(gs_find.sname, "chosen");
}

TEST(Window, TheStandardResponseWindowBlocksItsOpenerUntilClosed)
{
    w_connect dialog;
    bool closedBeforeReturn = false;
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.isModal());
        dialog.cb_esc->performClick();
        closedBeforeReturn = true;
    });
    gs_find.scode = "stale";
    wp::openResponse(dialog);
    EXPECT_TRUE(closedBeforeReturn);
    EXPECT_EQ(gs_find.scode, "");
}

namespace {

// A window whose timer refreshes its list from the database.
class w_board : public wp::Window {
public:
    explicit w_board(wp::Transaction& transaction)
        : wp::Window("w_board", {0, 0, 3657, 2400})
    {
        dw_1 = new wp::DataWindow(this, "dw_1", {10, 10, 3000, 2000}, 10);
        dw_1->setDataObject("d_board");
        dw_1->setTransObject(transaction);
        dw_1->setPresenter([](const wp::DataStore& list, long row, const std::string& column) {
            wp::CellLook look;
            if (column == "zzbz")
                look.text = list.getItemString(row, "zzbz") == "1" ? "已出品" : " ";
            return look;
        });
    }
    void open() override { timerStart(30); }
    void timer() override { dw_1->retrieve(); }
    wp::DataWindow* dw_1;
};

class BoardWindow : public wp_test::EmbeddedDatabase {
protected:
    void SetUp() override
    {
        EmbeddedDatabase::SetUp();
        makeDatabase("CREATE TABLE cy_cpxf (cydh TEXT, zzbz TEXT);"
                     "INSERT INTO cy_cpxf VALUES ('A001', '0');");
        fillProfile(m_sqlca);
        ASSERT_EQ(m_sqlca.connect(), 0) << m_sqlca.SQLErrText;
        wp::ListDefinition d;
        d.name = "d_board";
        d.columns = {{"cydh", wp::ColumnType::Text, 20, "cydh"}, {"zzbz", wp::ColumnType::Text, 1, "zzbz"}};
        d.select = "SELECT cydh, zzbz FROM cy_cpxf";
        d.sort = "cydh A";
        d.texts = {{"cydh_t", "header", "单号", {}}};
        wp::ListLibrary::add(d);
    }
    void TearDown() override
    {
        wp::ListLibrary::remove("d_board");
        EmbeddedDatabase::TearDown();
    }
    wp::Transaction m_sqlca;
};

} // namespace

TEST_F(BoardWindow, TheTimerEventRefreshesTheListFromTheServer)
{
    w_board w(m_sqlca);
    w.openWindow();
    EXPECT_TRUE(w.timerRunning());
    w.timer();
    ASSERT_EQ(w.dw_1->rowCount(), 1);

    wp::Transaction cashier;
    fillProfile(cashier);
    ASSERT_EQ(cashier.connect(), 0);
    ASSERT_EQ(cashier.execute("INSERT INTO cy_cpxf VALUES ('A000', '1')"), 0);
    ASSERT_EQ(cashier.commit(), 0);

    w.timer();
    ASSERT_EQ(w.dw_1->rowCount(), 2);
    QAbstractItemModel* model = w.dw_1->model();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toStdString(), "单号");
    EXPECT_EQ(model->data(model->index(0, 0)).toString().toStdString(), "A000");
    EXPECT_EQ(model->data(model->index(0, 1)).toString().toStdString(), "已出品");

    long clickedRow = 0;
    std::string clickedColumn;
    w.dw_1->setClickedHandler([&](long row, const std::string& column) {
        clickedRow = row;
        clickedColumn = column;
    });
    w.dw_1->resize(600, 400);
    QApplication::processEvents();
    QTest::mouseClick(w.dw_1->viewport(), Qt::LeftButton, {}, w.dw_1->visualRect(model->index(1, 1)).center());
    EXPECT_EQ(clickedRow, 2);
    EXPECT_EQ(clickedColumn, "zzbz");
    EXPECT_EQ(w.dw_1->getRow(), 2);
    EXPECT_EQ(w.dw_1->getColumnName(), "zzbz");

    w.dw_1->selectRow(1, true);
    EXPECT_EQ(model->data(model->index(0, 0), Qt::BackgroundRole).value<QColor>(),
        QApplication::palette().color(QPalette::Highlight));
    w.timerStart(0);
    EXPECT_FALSE(w.timerRunning());
}

TEST(Window, ClosingTheLastWindowEndsTheProgram)
{
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    bool quit = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quit = true; });
    w_connect w;
    w.openWindow();
    QTimer::singleShot(0, &w, [&] { w.close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(quit);
}

TEST_F(BoardWindow, AFailedRetrievalShowsThePlatformsErrorBoxAndGivesMinusOne)
{
    wp::ScriptedMessageBoxes boxes;
    w_board w(m_sqlca);
    ASSERT_EQ(w.dw_1->retrieve(), 1);
    ASSERT_EQ(w.dw_1->setSqlSelect("SELECT cydh, zzbz FROM nosuch"), 1);
    EXPECT_EQ(w.dw_1->retrieve(), -1);
    EXPECT_EQ(w.dw_1->rowCount(), 0);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "数据库错误");
    EXPECT_EQ(boxes.shown()[0].icon, wp::Icon::StopSign);
    EXPECT_NE(boxes.shown()[0].text.find("nosuch"), std::string::npos) << boxes.shown()[0].text;
}
