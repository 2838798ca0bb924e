// The example order of the dish-serving database's page, written by the server's
// statement tool as a cashier writes it, as the pass window sees it: the open order, its
// two unserved lines with their department, and the first line served by its barcode
// typed (as a scanner types) into the window that has the focus. The page's barcode query
// gives the codes the page prints.

#include "tests/dish-serving/pass/PassDatabase.h"

#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/pass/w_mess.h"

#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/ResponseWindows.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <fstream>
#include <sstream>

using quillet::w_cc_main;

namespace {

// The block of `language` that follows the line "<!-- marker -->" on the page.
std::string pageBlock(const std::string& marker, const std::string& language)
{
    std::ifstream page(FOH_DISH_SERVING_DATABASE_DOC);
    EXPECT_TRUE(page) << FOH_DISH_SERVING_DATABASE_DOC;
    std::string line;
    while (std::getline(page, line) && line != "<!-- " + marker + " -->") { }
    EXPECT_TRUE(std::getline(page, line) && line == "```" + language) << marker;
    std::string block;
    while (std::getline(page, line) && line != "```")
        block += line + "\n";
    EXPECT_FALSE(block.empty()) << marker;
    return block;
}

class PassExampleOrder : public pass_test::PassDatabase {
protected:
    void SetUp() override
    {
        PassDatabase::SetUp();
        quillet::gs_infile = path("SETUP.CFG");
        std::ofstream(quillet::gs_infile) << "[CTSY]\nCTBM=01\n";
    }
    void TearDown() override
    {
        m_window.reset();
        PassDatabase::TearDown();
    }
    // dbserver-sql over the page's block, the password on its standard input; its output.
    std::string runTool(const std::string& script)
    {
        const std::string file = path("script.sql");
        std::ofstream(file, std::ios::binary) << script;
        QProcess tool;
        tool.start(QStringLiteral(FOH_BINARY_DIR "/platform/dbserver/tools/dbserver-sql"),
            {QStringLiteral("--file"), QString::fromStdString(file), QString::fromStdString(serverName()),
                QString::fromUtf8(wp_test::kDatabase)});
        tool.write(QByteArray(dbserver_test::kPassword) + "\n");
        tool.closeWriteChannel();
        EXPECT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return tool.readAllStandardOutput().toStdString();
    }
    static long rowOf(const wp::DataWindow& list, const std::string& xh)
    {
        for (long row = 1; row <= list.rowCount(); ++row) {
            if (list.getItemString(row, "xh") == xh)
                return row;
        }
        return 0;
    }

    wp::FixedScreen m_screen{wp::Environment{1024, 768}};
    std::unique_ptr<w_cc_main> m_window;
};

} // namespace

TEST_F(PassExampleOrder, WrittenByTheToolIsListedWithItsDepartmentAndServedByItsBarcode)
{
    EXPECT_EQ(runTool(pageBlock("example-order", "sql")), "");
    m_window = std::make_unique<w_cc_main>();
    w_cc_main& w = *m_window;
    w.openWindow();
    w.timer();

    ASSERT_EQ(w.dw_2->rowCount(), 1) << "one open order";
    EXPECT_EQ(w.dw_2->getItemString(1, "cydh"), "202612160001000105");
    EXPECT_EQ(w.dw_2->getItemString(1, "th"), "101");
    ASSERT_EQ(w.dw_1->rowCount(), 2) << "two lines";
    for (const char* xh : {"001", "002"}) {
        const long row = rowOf(*w.dw_1, xh);
        ASSERT_GT(row, 0) << xh;
        EXPECT_EQ(w.dw_1->getItemString(row, "zzbz"), "0") << xh;
        EXPECT_EQ(w.dw_1->displayText(row, "hsmc"), "热菜") << xh;
        EXPECT_EQ(w.dw_1->displayText(row, "th"), "牡丹厅") << xh;
        EXPECT_EQ(w.dw_1->displayText(row, "c_dh"), "160001000105") << xh;
    }
    EXPECT_EQ(w.dw_1->displayText(rowOf(*w.dw_1, "002"), "c_yq"), "少辣 ");
    EXPECT_EQ(w.st_xx->text(), "总单数:1  总菜品数:2  已出品:0  未出品:2");

    // The scanner types into whatever has the focus: the pass keeps it in the barcode field.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QWindow* focused = QGuiApplication::focusWindow();
    ASSERT_EQ(focused, w.windowHandle());
    ASSERT_EQ(QApplication::focusWidget(), w.sle_tm);
    std::vector<std::string> notices;
    wp::ScriptedResponseWindows windows;
    windows.script(
        [&](wp::Window& window) { notices.push_back(dynamic_cast<quillet::w_mess&>(window).st_mc->text()); });
    wp::ScriptedMessageBoxes boxes;
    for (char key : std::string("1050112301"))
        QTest::keyClick(focused, key);
    QTest::keyClick(focused, Qt::Key_Return);
    // The write runs beside the window; its notice follows it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.servingInHand(); }, 30000));

    EXPECT_EQ(notices, std::vector<std::string>{"宫保鸡丁 出品登记成功!!!"});
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(w.dw_1->getItemString(rowOf(*w.dw_1, "001"), "zzbz"), "1");
    EXPECT_EQ(w.dw_1->getItemString(rowOf(*w.dw_1, "002"), "zzbz"), "0");
    EXPECT_EQ(w.st_xx->text(), "总单数:1  总菜品数:2  已出品:1  未出品:1");
    EXPECT_EQ(runTool("SELECT zzbz, chsj FROM cy_cpxf ORDER BY xh;"), "1\t\n0\t*\n");
}

TEST_F(PassExampleOrder, TheBarcodeQueryGivesTheCodesThePagePrints)
{
    runTool(pageBlock("example-order", "sql"));
    EXPECT_EQ(runTool(pageBlock("barcode-query", "sql")), pageBlock("barcode-rows", "text"));
}
