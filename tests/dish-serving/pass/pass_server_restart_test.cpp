// The pass on a PostgreSQL server of another computer (127.0.0.2) that is stopped while the
// window runs and started again: a scan made while it is down is kept and its box says the
// server cannot be reached; after the server is back, the Enter the box asks for serves it,
// the window and its connections the same ones throughout. The server is the test's own,
// so the server of the whole run is not disturbed.

#include "tests/dish-serving/pass/PassDatabase.h"
#include "tests/dish-serving/pass/PassInput.h"
#include "tests/platform/dbserver/TestEngine.h"

#include "tests/support/ModalAnswers.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempFolder.h"

#include "dish-serving/pass/w_cc_main.h"

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/DatabaseFiles.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/SimpleControls.h"
#include "window-platform/gui/SingleLineEdit.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quillet;
using namespace pass_test;

namespace {

namespace db = platform::dbserver;

const std::string kOrder = "202612160000000123";
const char* const kInstance = "KORVENT";
const char* const kDatabase = "Store1";

struct Line {
    const char* xh;
    const char* cpbm;
    const char* zwmc;
    const char* code; // its barcode
};
const Line kLines[] = {
    {"005", "CP10025", "清蒸鱼", "1230510025"},
    {"006", "CP10026", "红烧肉", "1230610026"},
};

class PassServerRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_server.start({}, error)) << error;
        const std::string serversFile = m_folder.file("dbserver-servers.ini");
        ASSERT_TRUE(m_server.writeServersFileEntry(serversFile, kInstance, error)) << error;
        ::setenv("DBSERVER_SERVERS_FILE", serversFile.c_str(), 1);
        ASSERT_TRUE(dbserver_test::setUpPostgresInstance(m_server, kInstance, error)) << error;
        m_serverName = m_server.address() + "\\" + kInstance;

        // The shipped database attached as a shop's registration attaches it.
        const std::string data = m_folder.file("sydat_Data.MDF");
        const std::string log = m_folder.file("sydat_Log.LDF");
        ASSERT_TRUE(db::DatabaseFiles::create(data, log, shippedSchema()).ok());
        db::Status status;
        auto master = db::Connection::connect({m_serverName, "sa", m_server.saPassword(), "Master"}, status);
        ASSERT_TRUE(master) << status.errorText;
        master->setAutoCommit(true);
        status = master->execute("EXEC sp_attach_db ?, ?, ?", {std::string(kDatabase), data, log});
        ASSERT_TRUE(status.ok()) << status.errorText;
        master.reset();

        fillProfile(m_cashier);
        ASSERT_EQ(m_cashier.connect(), 0) << m_cashier.SQLErrText;
        write("INSERT INTO cy_ctxf (cydh, jzbz, th, ctbm) VALUES (?, '0', 'A01', '01')", {kOrder});
        for (const Line& line : kLines) {
            write("INSERT INTO cy_cpzl (cpbm, ctbm, zwmc, gqbz) VALUES (?, '01', ?, '0')", {line.cpbm, line.zwmc});
            write("INSERT INTO cy_cpxf (cydh, xh, cpbm, zwmc, zzbz, chsj) VALUES (?, ?, ?, ?, '0', '')",
                {kOrder, line.xh, line.cpbm, line.zwmc});
        }
        m_cashier.disconnect();

        gs_infile = m_folder.file("SETUP.CFG"); // missing: restaurant "01"
        fillProfile(sqlca);
        sqlca.AutoCommit = false;
        ASSERT_EQ(sqlca.connect(), 0) << sqlca.SQLErrText;
        m_window = std::make_unique<w_cc_main>();
        m_window->openWindow();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        m_window->timer();
        testsupport::clickThroughWindow(*m_window->sle_tm);
        ASSERT_EQ(QApplication::focusWidget(), m_window->sle_tm);
    }
    void TearDown() override
    {
        m_window.reset();
        sqlca.disconnect();
        ::unsetenv("DBSERVER_SERVERS_FILE");
    }

    void fillProfile(wp::Transaction& transaction) const
    {
        transaction.DBMS = "MSS Microsoft SQL Server 6.x";
        transaction.ServerName = m_serverName;
        transaction.Database = kDatabase;
        transaction.LogID = transaction.UserID = "sa";
        transaction.LogPass = transaction.DBPass = m_server.saPassword();
    }
    void write(const std::string& sql, const std::vector<wp::Value>& values)
    {
        ASSERT_EQ(m_cashier.execute(sql, values), 0) << m_cashier.SQLErrText;
        ASSERT_EQ(m_cashier.commit(), 0) << m_cashier.SQLErrText;
    }
    // The served flag of a line, through a connection of its own; "down" while the server
    // is stopped.
    std::string flagOf(const Line& line)
    {
        wp::Transaction reader;
        fillProfile(reader);
        if (reader.connect() != 0)
            return "down";
        std::string flag = "<none>";
        reader.selectInto(
            "SELECT zzbz FROM cy_cpxf WHERE cydh = ? AND xh = ? AND cpbm = ?", {kOrder, line.xh, line.cpbm}, {&flag});
        return flag;
    }
    static std::string noticeOf(const Line& line) { return std::string("w_mess ") + line.zwmc + " 出品登记成功!!!"; }

    testsupport::TempFolder m_folder{"pass-server-restart"};
    testsupport::PostgresServer m_server;
    std::string m_serverName;
    wp::Transaction m_cashier;
    wp::FixedScreen m_screen{wp::Environment{1024, 768}};
    std::unique_ptr<w_cc_main> m_window;
};

} // namespace

TEST_F(PassServerRestart, AScanWhileTheServerIsDownIsKeptSaysSoAndIsServedByTheEnterOnceItIsBack)
{
    WatchedResponseWindows windows; // the notices close by themselves
    ModalGuard guard(90000);
    std::vector<std::string> boxes;
    bool backAtTheEnter = false;
    std::string restartError;
    testsupport::ModalAnswers answers([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        if (!box)
            return;
        boxes.push_back(box->text().toStdString());
        // The cook sees the box, the server comes back meanwhile, the cook presses Enter.
        backAtTheEnter = m_server.startAgain(restartError);
        typeToFocusWindow("", Qt::Key_Return);
    });
    Scanner scanner;

    // The first scan with the server up: the writer's connection is made and used.
    scanner.scanAt(0, kLines[0].code, 3);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !m_window->servingInHand() && windows.noneOpen() && windows.opened.size() >= 1; }, 30000));
    ASSERT_EQ(flagOf(kLines[0]), "1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == m_window->sle_tm; }, 10000))
        << "the keyboard is back in the barcode field";

    std::string error;
    ASSERT_TRUE(m_server.stop(error)) << error;
    EXPECT_EQ(flagOf(kLines[1]), "down");
    scanner.scanAt(0, kLines[1].code, 3);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !m_window->servingInHand() && windows.noneOpen() && windows.opened.size() >= 2 && boxes.size() >= 1;
        },
        60000));
    EXPECT_EQ(scanner.lost(), 0);
    EXPECT_TRUE(backAtTheEnter) << restartError;
    std::string all;
    for (const std::string& text : boxes)
        all += "\n" + text;
    ASSERT_EQ(boxes.size(), 1u) << "said once, and nothing failed after the server was back:" << all;
    EXPECT_EQ(boxes[0], wp::displayedText("无法连接数据库服务器,出品未登记,请按回车键重试!!!\r\n1230610026"));
    EXPECT_EQ(windows.opened, (std::vector<std::string>{noticeOf(kLines[0]), noticeOf(kLines[1])}));
    EXPECT_EQ(flagOf(kLines[1]), "1") << "served after the server was back";
    EXPECT_EQ(m_window->timerPeriod(), 30.0);
    // The window's own connection read the lists again after the server was back.
    EXPECT_EQ(m_window->st_xx->text(), "总单数:1  总菜品数:2  已出品:2  未出品:0");
}
