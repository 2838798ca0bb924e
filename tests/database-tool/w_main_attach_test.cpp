#include "tests/database-tool/OrmsbyFixture.h"

#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"

#include "tests/support/ScopedUmask.h"
#include "tests/support/WindowMouse.h"

#include <sys/stat.h>

#include <functional>

namespace ormsby_test {
namespace {

using AttachDetach = OrmsbyFixture;

// Everything an action may change, to see a refusal change nothing.
struct Snapshot {
    std::vector<std::string> list, names, files, logs, fields;
    long shopOnServer;
    std::string setupCfg;
    bool databaseConnected;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

TEST_F(AttachDetach, RefusalsOfTheFrameShowTheirTextAndChangeNothing)
{
    copyShipped("shop2");
    using Click = void (*)(w_main&);
    const Click attachClick = [](w_main& w) { w.cb_database_clicked(); };
    const Click detachClick = [](w_main& w) { testsupport::clickThroughWindow(*w.rb_1); };
    const Click backupClick = [](w_main& w) { w.cb_backup_clicked(); };
    const Click restoreClick = [](w_main& w) { w.cb_restore_clicked(); };
    struct Row {
        const char* name;
        bool connected;
        std::vector<std::string> fields; // typed before the click; empty: as the choice of shop left them
        Click click;
        const char* text;
    } rows[] = {
        {"attach before connecting", false, {}, attachClick, "没有连接服务器, 不能附加数据库!!!"},
        {"detach before connecting", false, {}, detachClick, "没有连接服务器, 不能分离数据库!!!"},
        {"detach, empty name", true, {" ", "", ""}, detachClick, "数据库名称不正确, 不能分离数据库!!!"},
        {"backup, empty name", true, {"", "", ""}, backupClick, "数据库名称不正确, 不能备份数据库!!!"},
        {"detach tempdb", true, {" tempdb ", "", ""}, detachClick, "数据库名称不正确, 不能分离数据库!!!"},
        {"detach TempDB: not on the server", true, {"TempDB", "", ""}, detachClick,
            "名称为TempDB的数据库不存在, 不能分离数据库!!!"},
        {"backup, a name holding a slash", true, {"../shop", "", ""}, backupClick,
            "数据库名称不正确, 不能备份数据库!!!"},
        {"restore a missing database", true, {"nosuch", "", ""}, restoreClick,
            "名称为nosuch的数据库不存在, 不能恢复数据库!!!"},
        {"attach, data file missing", true, {"new", work("dat/none_Data.MDF"), logFile("shop2")}, attachClick,
            "数据库文件不存在, 不能附加数据库!!!"},
        {"attach, log field empty", true, {"new", dataFile("shop2"), ""}, attachClick,
            "数据库日志文件不存在, 不能附加数据库!!!"},
        {"attach, existing name in other case", true, {"SHOP", dataFile("shop2"), logFile("shop2")}, attachClick,
            "名称为SHOP的数据库已经存在, 不能重复附加数据库!!!"},
        {"attach, a listed data file under a new name", true, {"newname", dataFile("shop"), logFile("shop2")},
            attachClick, "名称为newname的数据库已经存在, 不能重复附加数据库!!!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        resetWorld();
        writeSetupCfg("[SYSTEM]\r\nNet_Loc=0\r\n");
        ASSERT_TRUE(serverAttach("shop", "shop"));
        w_main& w = openWindow();
        if (row.connected) {
            connect();
            choose("shop");
        }
        if (!row.fields.empty()) {
            w.sle_database->setText(row.fields[0]);
            w.sle_datafile->setText(row.fields[1]);
            w.sle_logfile->setText(row.fields[2]);
        }
        auto snapshot = [&] {
            return Snapshot{listItems(), w.is_name, w.is_file, w.is_log,
                {w.sle_database->text(), w.sle_datafile->text(), w.sle_logfile->text()}, serverCount("shop"),
                testsupport::readFile(work("SETUP.CFG")), w.tr_nowbase.isConnected()};
        };
        const Snapshot before = snapshot();
        const std::size_t boxesBefore = m_boxes->shown().size();
        row.click(w);
        ASSERT_EQ(m_boxes->shown().size(), boxesBefore + 1) << "one box, no question";
        EXPECT_EQ(lastText(), row.text);
        EXPECT_EQ(m_boxes->shown().back().title, "系统信息");
        const Snapshot after = snapshot();
        EXPECT_TRUE(after == before);
        EXPECT_EQ(after.shopOnServer, 1);
        EXPECT_EQ(after.setupCfg, "[SYSTEM]\r\nNet_Loc=0\r\n");
        EXPECT_EQ(after.databaseConnected, row.connected);
        EXPECT_FALSE(w.tr_sql.AutoCommit);
    }
}

TEST_F(AttachDetach, AnAttachRecordsTheConnectionItWasMadeWithInSetupCfg)
{
    FOH_EMBEDDED_SERVER_ONLY(
        "expects the instance's own password \"pw\" in SETUP.CFG; the shared server's sa has another");
    const std::string original = platform::text::utf8ToGbk("; 好味 front of house\r\n[SYSTEM]\r\nGSMC=好味餐厅\r\n"
                                                           "Net_Loc=0\r\n[NETDB]\r\nUserId=sa\r\nDBPass=old\r\n"
                                                           "ServerName=OLD\\KORVENT\r\n\r\n[CTSY]\r\nCTBM=01\r\n");
    testsupport::ScopedUmask umask(022);
    writeSetupCfg(original);
    ASSERT_EQ(::chmod(work("SETUP.CFG").c_str(), 0640), 0);
    w_main& w = openWindow();
    connect();
    // Edited after the connect: not what quillet is to connect with.
    w.sle_servername->setText("ELSEWHERE\\KORVENT");
    w.sle_code->setText("typed later");
    attach("shop", dataFile("shop"), logFile("shop"));
    ASSERT_EQ(lastText(), "名称为shop的数据库已经附加成功!!!");
    EXPECT_EQ(m_boxes->shown()[1].text, "确实需要附加名称为shop的数据库吗？");
    EXPECT_EQ(m_boxes->shown()[1].icon, wp::Icon::Question);
    EXPECT_EQ(m_boxes->shown()[1].defaultButton, 2) << "No is the default";
    EXPECT_FALSE(w.tr_sql.AutoCommit);
    EXPECT_EQ(listItems(), (std::vector<std::string>{"", "master", "shop"}));
    EXPECT_EQ(w.ii_cnt, 2);
    EXPECT_EQ(w.is_log.back(), logFile("shop"));
    EXPECT_EQ(serverCount("shop"), 1);

    const std::string file = work("SETUP.CFG");
    auto read = [&](const char* section, const char* key) {
        return platform::ini::utf8::readString(file, section, key, "?");
    };
    EXPECT_EQ(read("SYSTEM", "Net_Loc"), "1");
    EXPECT_EQ(read("NETDB", "DBMS"), "MSS Microsoft SQL Server 6.x");
    EXPECT_EQ(read("NETDB", "DBPass"), "pw");
    EXPECT_EQ(read("NETDB", "LogPass"), "pw");
    EXPECT_EQ(read("NETDB", "DataBase"), "shop");
    EXPECT_EQ(read("NETDB", "ServerName"), serverName());
    const std::string now = testsupport::readFile(file);
    for (const char* kept :
        {"; 好味 front of house\r\n[SYSTEM]\r\nGSMC=好味餐厅\r\n", "[NETDB]\r\nUserId=sa\r\n", "[CTSY]\r\nCTBM=01\r\n"})
        EXPECT_NE(now.find(platform::text::utf8ToGbk(kept)), std::string::npos) << kept;
    struct stat info { };
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    for (const auto& box : m_boxes->shown())
        EXPECT_EQ(box.text.find("pw"), std::string::npos) << "no box shows the password";
}

TEST_F(AttachDetach, WithoutSetupCfgAnAttachCreatesNone)
{
    openWindow();
    connect();
    attach("shop", dataFile("shop"), logFile("shop"));
    EXPECT_EQ(lastText(), "名称为shop的数据库已经附加成功!!!");
    EXPECT_FALSE(fs::exists(work("SETUP.CFG")));
}

TEST_F(AttachDetach, NamesAndPathsWithQuotesAndBracketsStayValues)
{
    ASSERT_TRUE(serverAttach("shop", "shop"));
    fs::create_directories(work("it's here"));
    struct Case {
        const char* name;
        std::string folder;
    } cases[] = {
        {"o'neil", work("dat")},
        {"a]b", work("dat")},
        {"x'; DROP DATABASE shop; --", work("dat")},
        {"好味'店", work("dat")},
        {"quoted path", work("it's here")},
    };
    w_main& w = openWindow();
    connect();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = c.folder + "/n" + std::to_string(++n) + "_Data.MDF";
        const std::string log = c.folder + "/n" + std::to_string(n) + "_Log.LDF";
        fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Data.MDF", data);
        fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Log.LDF", log);
        attach(c.name, data, log);
        EXPECT_EQ(lastText(), std::string("名称为") + c.name + "的数据库已经附加成功!!!");
        EXPECT_EQ(serverCount(c.name), 1);
        w.sle_database->setText(c.name);
        m_boxes->answer(kYes);
        testsupport::clickThroughWindow(*w.rb_1);
        EXPECT_EQ(lastText(), std::string("名称为") + c.name + "的数据库已经分离完毕!!!");
        EXPECT_EQ(serverCount(c.name), 0);
        EXPECT_EQ(serverCount("shop"), 1) << "shop untouched";
    }
}

} // namespace
} // namespace ormsby_test
