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

// Answers like the scripted boxes and notes, at each box, how many pointer changes
// came before it.
class PointerWatchingBoxes : public wp::ScriptedMessageBoxes {
public:
    explicit PointerWatchingBoxes(const wp::RecordedPointers& pointers)
        : m_pointers(pointers)
    {
    }
    int show(const wp::MessageBoxRequest& request) override
    {
        m_pointerChanges.push_back(m_pointers.log().size());
        return ScriptedMessageBoxes::show(request);
    }
    std::vector<std::size_t> m_pointerChanges;

private:
    const wp::RecordedPointers& m_pointers;
};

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

TEST_F(AttachDetach, ADetachTakesOnlyItsDatabaseAndItsFilesAttachAgainWithTheirRows)
{
    copyShipped("shop2");
    ASSERT_TRUE(serverAttach("shop", "shop"));
    ASSERT_TRUE(serverAttach("shop2", "shop2"));
    {
        platform::dbserver::Status status;
        auto shop = platform::dbserver::Connection::connect({serverName(), "sa", kPassword, "shop"}, status);
        ASSERT_TRUE(shop);
        ASSERT_TRUE(shop->execute("CREATE TABLE kept (x)").ok());
        ASSERT_TRUE(shop->execute("INSERT INTO kept VALUES (1)").ok());
        ASSERT_TRUE(shop->commit().ok());
    }
    w_main& w = openWindow();
    connect();
    choose("shop");
    ASSERT_EQ(w.is_name, (std::vector<std::string>{"master", "shop", "shop2"}));

    wp::RecordedPointers pointers;
    PointerWatchingBoxes boxes(pointers);
    boxes.answer(kYes);
    w.sle_database->setText("SHOP"); // the server's comparison: shop's entries go
    testsupport::clickThroughWindow(*w.rb_1);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text,
        "警告：分离数据库会影响相关的应用程序不能正常运行!!!\r\r建议：分离数据库前最好先做一备份。\r\r"
        "确实需要分离当前数据库吗？");
    EXPECT_EQ(boxes.shown()[1].text, "名称为SHOP的数据库已经分离完毕!!!");
    EXPECT_EQ(pointers.log(), (std::vector<wp::Pointer>{wp::Pointer::HourGlass, wp::Pointer::Arrow}));
    EXPECT_EQ(boxes.m_pointerChanges, (std::vector<std::size_t>{0, 2})) << "the arrow is back before the outcome";
    EXPECT_EQ(listItems(), (std::vector<std::string>{"", "master", "shop2"}));
    EXPECT_EQ(w.is_name, (std::vector<std::string>{"master", "shop2"}));
    EXPECT_EQ(w.is_file[1], dataFile("shop2"));
    EXPECT_EQ(w.is_log[1], logFile("shop2"));
    EXPECT_EQ(w.ii_cnt, 2);
    EXPECT_EQ(w.sle_database->text() + w.sle_datafile->text() + w.sle_logfile->text(), "");
    EXPECT_FALSE(w.tr_nowbase.isConnected());
    EXPECT_FALSE(w.tr_sql.AutoCommit);
    EXPECT_EQ(serverCount("shop"), 0);
    EXPECT_EQ(serverCount("shop2"), 1);

    // Nothing of shop is left to refuse its files: they attach again, rows and all.
    boxes.answer(kYes);
    w.sle_database->setText("shop");
    w.sle_datafile->setText(dataFile("shop"));
    w.sle_logfile->setText(logFile("shop"));
    w.cb_database_clicked();
    EXPECT_EQ(boxes.shown().back().text, "名称为shop的数据库已经附加成功!!!");
    choose("shop");
    std::int32_t rows = 0;
    EXPECT_EQ(w.tr_nowbase.selectInto("SELECT COUNT(*) FROM kept", {}, {&rows}), 0);
    EXPECT_EQ(rows, 1);
}

TEST_F(AttachDetach, AfterADetachTheListChoosesNothingAndTheChoiceStaysOnAtEveryClick)
{
    copyShipped("shop2");
    ASSERT_TRUE(serverAttach("shop", "shop"));
    ASSERT_TRUE(serverAttach("shop2", "shop2"));
    w_main& w = openWindow();
    connect();
    choose("shop");
    ASSERT_EQ(w.ddlb_dbs->text(), "shop");
    EXPECT_FALSE(w.rb_1->isChecked());

    m_boxes->answer(kYes);
    testsupport::clickThroughWindow(*w.rb_1);
    ASSERT_EQ(lastText(), "名称为shop的数据库已经分离完毕!!!");
    EXPECT_EQ(listItems(), (std::vector<std::string>{"", "master", "shop2"}));
    EXPECT_EQ(w.ddlb_dbs->currentIndex(), -1) << "nothing chosen";
    EXPECT_EQ(w.ddlb_dbs->text(), "") << "not the next database's name";
    EXPECT_EQ(w.sle_database->text() + w.sle_datafile->text() + w.sle_logfile->text(), "");
    EXPECT_TRUE(w.rb_1->isChecked());

    // Further clicks find the name empty and leave the choice on.
    for (int click = 0; click < 2; ++click) {
        testsupport::clickThroughWindow(*w.rb_1);
        EXPECT_EQ(lastText(), "数据库名称不正确, 不能分离数据库!!!") << click;
        EXPECT_TRUE(w.rb_1->isChecked()) << click;
    }
    EXPECT_EQ(serverCount("shop2"), 1);
}

TEST_F(AttachDetach, RefusedDetachesAndTheAnswerNo)
{
    ASSERT_TRUE(serverAttach("shop", "shop"));
    w_main& w = openWindow();
    connect();
    choose("shop");
    wp::RecordedPointers pointers;

    // No: nothing changes, the pointer never changes, the database stays connected.
    m_boxes->answer(kNo);
    testsupport::clickThroughWindow(*w.rb_1);
    EXPECT_TRUE(pointers.log().empty());
    EXPECT_TRUE(w.tr_nowbase.isConnected());
    EXPECT_EQ(w.sle_database->text(), "shop");

    struct Case {
        const char* name;
        const char* text;
    } cases[] = {{"shop", "分离数据库shop失败!!!"}, {"Master", "分离数据库Master失败!!!"}};
    // A second connection to shop, of another program.
    platform::dbserver::Status status;
    auto other = platform::dbserver::Connection::connect({serverName(), "sa", kPassword, "shop"}, status);
    ASSERT_TRUE(other);
    for (const auto& c : cases) {
        w.sle_database->setText(c.name);
        m_boxes->answer(kYes);
        testsupport::clickThroughWindow(*w.rb_1);
        EXPECT_EQ(lastText(), c.text);
        EXPECT_FALSE(w.tr_sql.AutoCommit);
        EXPECT_FALSE(w.tr_nowbase.isConnected());
    }
    EXPECT_EQ(serverCount("shop"), 1);
    EXPECT_EQ(listItems(), (std::vector<std::string>{"", "master", "shop"}));
    EXPECT_EQ(w.ii_cnt, 2);
}

} // namespace
} // namespace ormsby_test
