#include "tests/database-tool/OrmsbyFixture.h"

#include "platform/fd/UniqueFd.h"

#include "tests/support/WindowMouse.h"

#include <QApplication>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>

#include <functional>

namespace ormsby_test {
namespace {

using Connection = OrmsbyFixture;

// What a row of the outcome table leaves.
struct State {
    bool serverConnected; // is_database "Master" and tr_sql connected
    bool databaseConnected; // tr_nowbase
    std::vector<std::string> fields; // sle_database, sle_datafile, sle_logfile
    bool nameEditable; // sle_database
    bool attachable; // cb_database
    bool backupRestore; // cb_backup and cb_restore
    bool connectEnabled; // cb_connect
};

State stateOf(const w_main& w)
{
    return {w.is_database == "Master" && w.tr_sql.isConnected(), w.tr_nowbase.isConnected(),
        {w.sle_database->text(), w.sle_datafile->text(), w.sle_logfile->text()}, w.sle_database->isEnabled(),
        w.cb_database->isEnabled(), w.cb_backup->isEnabled() && w.cb_restore->isEnabled(), w.cb_connect->isEnabled()};
}

std::string describe(const State& s)
{
    std::string out = std::string(s.serverConnected ? "server " : "") + (s.databaseConnected ? "database " : "")
        + (s.nameEditable ? "name-editable " : "") + (s.attachable ? "attachable " : "")
        + (s.backupRestore ? "backup-restore " : "") + (s.connectEnabled ? "connect " : "") + "fields:";
    for (const auto& f : s.fields)
        out += " [" + f + "]";
    return out;
}

constexpr const char* kPrompt = "请选择数据库,输入服务器名称及登录密码。";
constexpr const char* kConnected = "已经连接到数据库服务器。";
const char* const kPreselect
    = "[DATABASE]\r\nDataBase=shop\r\nDataFile=dat\\shop_Data.MDF\r\nLogFile=\\dat\\shop_Log.LDF\r\n";

TEST_F(Connection, AClickIntoThePasswordTypingAndAClickOnConnectConnect)
{
    w_main& w = openWindow();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const auto& [field, text] :
        {std::pair{w.sle_servername, serverName()}, {w.sle_code, std::string(kPassword)}}) {
        field->setText("");
        testsupport::clickThroughWindow(*field);
        EXPECT_EQ(QApplication::focusWidget(), field) << field->name();
        testsupport::typeToWindow(w.windowHandle(), text);
        EXPECT_EQ(field->text(), text);
    }
    testsupport::clickThroughWindow(*w.cb_connect);
    EXPECT_EQ(texts(), (std::vector<std::string>{kConnected}));
    EXPECT_TRUE(stateOf(w).serverConnected);
    EXPECT_FALSE(w.cb_connect->isEnabled());
}

TEST_F(Connection, OutcomesOfConnectSelectAndFileChoice)
{
    const std::vector<std::string> shopFields{"shop", dataFile("shop"), logFile("shop")};
    const std::vector<std::string> none{"", "", ""};
    struct Row {
        const char* name;
        std::function<void()> arrange; // before the window opens
        std::function<void(w_main&)> act;
        std::vector<std::string> boxes;
        State state;
    } rows[] = {
        {"connect: server missing", [] {},
            [&](w_main& w) {
                w.sle_database->setText("kept?");
                w.sle_servername->setText("  ");
                testsupport::clickThroughWindow(*w.cb_connect);
            },
            {kPrompt}, {false, false, none, false, false, false, true}},
        {"connect: type not supported", [] {},
            [&](w_main& w) {
                w.ddlb_dbms->addItem("Other");
                w.ddlb_dbms->setText("Other");
                connect();
            },
            {}, {false, false, none, false, false, false, true}},
        {"connected, no preselection", [] {}, [&](w_main&) { connect(); }, {kConnected},
            {true, false, none, false, false, false, false}},
        {"connected, configured database absent", [&] { writeSetupCfg(kPreselect); }, [&](w_main&) { connect(); },
            {kConnected}, {true, false, shopFields, true, true, false, false}},
        {"connected, configured database in other case counts as absent",
            [&] {
                ASSERT_TRUE(serverAttach("shop", "shop"));
                writeSetupCfg("[DATABASE]\r\nDataBase=SHOP\r\nDataFile=/x/a_Data.MDF\r\nLogFile=/x/a_Log.LDF\r\n");
            },
            [&](w_main&) { connect(); }, {kConnected},
            {true, false, {"SHOP", "/x/a_Data.MDF", "/x/a_Log.LDF"}, true, true, false, false}},
        {"connected, configured database on the server",
            [&] {
                ASSERT_TRUE(serverAttach("shop", "shop"));
                writeSetupCfg("[DATABASE]\r\nDataBase=shop\r\nDataFile=/elsewhere_Data.MDF\r\nLogFile=/e_Log.LDF\r\n");
            },
            [&](w_main&) { connect(); }, {"已经连接到shop数据库。", kConnected},
            {true, true, shopFields, false, false, true, false}},
        {"connected, configured log file empty: no preselection",
            [&] {
                ASSERT_TRUE(serverAttach("shop", "shop"));
                writeSetupCfg("[DATABASE]\r\nDataBase=shop\r\nDataFile=dat\\shop_Data.MDF\r\nLogFile=\r\n");
            },
            [&](w_main&) { connect(); }, {kConnected}, {true, false, none, false, false, false, false}},
        {"database selected", [&] { ASSERT_TRUE(serverAttach("shop", "shop")); },
            [&](w_main&) {
                connect();
                choose("shop");
            },
            {kConnected, "已经连接到shop数据库。"}, {true, true, shopFields, false, false, true, false}},
        {"selection: the empty first entry", [] {},
            [&](w_main&) {
                connect();
                choose("");
            },
            {kConnected, kPrompt}, {true, false, none, false, false, false, false}},
        {"data file chosen", [] {},
            [&](w_main& w) {
                connect();
                m_dialogs.answer(dataFile("shop"));
                testsupport::clickThroughWindow(*w.cb_file);
            },
            {kConnected}, {true, false, shopFields, true, true, false, false}},
        {"file dialog cancelled after a selection", [&] { ASSERT_TRUE(serverAttach("shop", "shop")); },
            [&](w_main& w) {
                connect();
                choose("shop");
                m_dialogs.answer(std::nullopt);
                testsupport::clickThroughWindow(*w.cb_file);
            },
            {kConnected, "已经连接到shop数据库。"}, {true, true, shopFields, false, false, false, false}},
        {"file before any connection", [] {},
            [&](w_main& w) {
                m_dialogs.answer(dataFile("shop"));
                testsupport::clickThroughWindow(*w.cb_file);
            },
            {"没有连接服务器, 不能附加数据库!!!"}, {false, false, none, false, false, false, true}},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetWorld();
        row.arrange();
        w_main& w = openWindow();
        row.act(w);
        EXPECT_EQ(texts(), row.boxes);
        EXPECT_EQ(describe(stateOf(w)), describe(row.state));
    }
}

TEST_F(Connection, ARefusedServerKeepsConnectEnabledAndShowsNoPassword)
{
    FOH_EMBEDDED_SERVER_ONLY("types the instance's own password \"pw\"; the shared server's sa has another");
    w_main& w = openWindow();
    connect("pwpw-wrong");
    ASSERT_EQ(m_boxes->shown().size(), 1u);
    const auto& box = m_boxes->shown()[0];
    EXPECT_EQ(box.title, "数据库连接错误!");
    EXPECT_EQ(box.icon, wp::Icon::StopSign);
    EXPECT_EQ(box.text.rfind("连接数据库服务器失败。\n\r错误信息：", 0), 0u) << box.text;
    EXPECT_GT(box.text.size(), std::string("连接数据库服务器失败。\n\r错误信息：").size())
        << "the server's text follows";
    EXPECT_EQ(box.text.find("pw"), std::string::npos) << box.text;
    EXPECT_TRUE(w.cb_connect->isEnabled());
    EXPECT_TRUE(w.is_database.empty());

    connect(" pw "); // typed with blanks around: sent without them
    EXPECT_EQ(lastText(), kConnected);
    EXPECT_FALSE(w.cb_connect->isEnabled());
    EXPECT_EQ(w.tr_sql.LogPass, "pw");
}

TEST_F(Connection, TheListAndArraysHoldTheServersDatabasesWithTheirLogFiles)
{
    ASSERT_TRUE(serverAttach("shop", "shop"));
    copyShipped("Shop2");
    ASSERT_TRUE(serverAttach("Shop2", "Shop2"));
    w_main& w = openWindow();
    connect();
    EXPECT_EQ(listItems(), (std::vector<std::string>{"", "master", "shop", "Shop2"}));
    ASSERT_EQ(w.ii_cnt, 3);
    for (int i = 0; i < w.ii_cnt; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (w.is_name[at] == "master") {
            EXPECT_EQ(w.is_log[at], "") << "its file does not end in DATA.MDF";
        } else {
            EXPECT_EQ(w.is_file[at], dataFile(w.is_name[at]));
            EXPECT_EQ(w.is_log[at], logFile(w.is_name[at]));
        }
    }
}

TEST_F(Connection, TheInputCheckMovesTheFocusToWhatIsMissing)
{
    w_main& w = openWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    connect();
    choose("");
    EXPECT_EQ(QApplication::focusWidget(), w.sle_code) << "server and type given: the password";
    w.sle_servername->setText("");
    choose("master");
    EXPECT_EQ(QApplication::focusWidget(), w.sle_servername);
    EXPECT_EQ(texts(), (std::vector<std::string>{kConnected, kPrompt, kPrompt}));
}

TEST_F(Connection, ARefusedSelectionDisablesTheActionsAndKeepsTheFields)
{
    FOH_EMBEDDED_SERVER_ONLY("holds the database's SQLite log file locked");
    ASSERT_TRUE(serverAttach("shop", "shop"));
    w_main& w = openWindow();
    connect();
    m_dialogs.answer(dataFile("shop"));
    testsupport::clickThroughWindow(*w.cb_file);
    // A restore or detach elsewhere holds the database.
    platform::fd::UniqueFd log(::open(logFile("shop").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(log.get(), LOCK_EX), 0);
    choose("shop");
    const auto& box = m_boxes->shown().back();
    EXPECT_EQ(box.title, "数据库连接错误!");
    EXPECT_EQ(box.text.rfind("连接shop数据库失败。\n\r错误信息：", 0), 0u) << box.text;
    EXPECT_FALSE(w.tr_nowbase.isConnected());
    EXPECT_FALSE(w.cb_database->isEnabled());
    EXPECT_FALSE(w.cb_backup->isEnabled());
    EXPECT_EQ(w.sle_datafile->text(), dataFile("shop")) << "the fields stay";
    EXPECT_TRUE(w.sle_database->isEnabled());
}

} // namespace
} // namespace ormsby_test
