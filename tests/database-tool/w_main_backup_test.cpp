#include "tests/database-tool/OrmsbyFixture.h"
#include "tests/support/FileDamage.h"

#include "platform/fd/UniqueFd.h"

#include "tests/support/CapturedStderr.h"
#include "tests/support/WindowMouse.h"

#include <fcntl.h>
#include <sys/file.h>

#include <functional>

namespace ormsby_test {
namespace {

using BackupRestore = OrmsbyFixture;

constexpr const char* kBackupName = "shop20240105080309.bak";

using testsupport::fileNamesIn;

class ChosenShop : public OrmsbyFixture {
protected:
    void SetUp() override
    {
        OrmsbyFixture::SetUp();
        ASSERT_TRUE(serverAttach("shop", "shop"));
        openWindow();
        connect();
        choose("shop");
    }
    void backUp()
    {
        m_boxes->answer(kYes);
        testsupport::clickThroughWindow(*m_window->cb_backup);
    }
    // Restores from `path`, answering Yes to the first question and `secondAnswer` to
    // the second when it comes (0: none is expected).
    void restore(const std::optional<std::string>& path, int secondAnswer = kYes)
    {
        m_boxes->answer(kYes);
        if (secondAnswer)
            m_boxes->answer(secondAnswer);
        m_dialogs.answer(path);
        testsupport::clickThroughWindow(*m_window->cb_restore);
    }
    // The rows of a table of the chosen database's own, through tr_nowbase.
    long marks()
    {
        std::int32_t count = -1;
        m_window->tr_nowbase.selectInto("SELECT COUNT(*) FROM mark", {}, {&count});
        return count;
    }
    void setMarks(int count)
    {
        auto& tr = m_window->tr_nowbase;
        tr.execute("CREATE TABLE IF NOT EXISTS mark (" + column("x") + ")");
        tr.execute("DELETE FROM mark");
        for (int i = 0; i < count; ++i)
            tr.execute("INSERT INTO mark VALUES (?)", {i});
        tr.commit();
    }
};

TEST_F(ChosenShop, ABackupGoesIntoBakUnderTheStampAndTheWorkingDirectoryStays)
{
    backUp();
    EXPECT_EQ(texts().back(), "名称为shop的数据库已经备份完毕!!!");
    EXPECT_EQ(m_boxes->shown()[2].text, "确实需要备份名称为shop的数据库吗？");
    EXPECT_EQ(fs::current_path().string(), m_work);
    EXPECT_EQ(fileNamesIn(work("bak")), (std::vector<std::string>{kBackupName}));
    EXPECT_TRUE(m_window->tr_nowbase.isConnected()) << "the backup leaves the connection";
    EXPECT_FALSE(m_window->tr_sql.AutoCommit);

    // Within the same second: the one file is replaced.
    setMarks(3);
    backUp();
    EXPECT_EQ(texts().back(), "名称为shop的数据库已经备份完毕!!!");
    EXPECT_EQ(fileNamesIn(work("bak")), (std::vector<std::string>{kBackupName}));

    // The working directory ends in /bak: the backup goes there.
    ASSERT_EQ(::chdir(work("bak").c_str()), 0);
    m_clock.setLocal({2024, 1, 5, 8, 3, 10});
    backUp();
    EXPECT_EQ(fileNamesIn(work("bak")), (std::vector<std::string>{kBackupName, "shop20240105080310.bak"}));
    EXPECT_EQ(fs::current_path().string(), work("bak"));
}

TEST_F(ChosenShop, AFailedBackupLeavesTheOlderFileAsItWas)
{
    backUp();
    const std::string first = testsupport::readFile(work(std::string("bak/") + kBackupName));
    ASSERT_FALSE(first.empty());
    m_window->tr_nowbase.disconnect();
    ExclusiveHold hold;
    holdExclusively("shop", hold);
    backUp();
    EXPECT_EQ(texts().back(), "数据库shop备份失败!!!");
    EXPECT_EQ(testsupport::readFile(work(std::string("bak/") + kBackupName)), first);
    EXPECT_EQ(fileNamesIn(work("bak")), (std::vector<std::string>{kBackupName}));
    EXPECT_EQ(fs::current_path().string(), m_work);
}

// The box says that the action failed; why, the server's own text says, on standard
// error, with the action and the database. The same statement run again by the test
// gives that text: each case leaves the window as the next needs it (the restore and the
// detach disconnect the chosen database first, so the test's statement meets the same).
TEST_F(ChosenShop, AFailedActionWritesTheServersReasonToStandardError)
{
    copyShipped("shop2");
    ASSERT_TRUE(serverAttach("shop2", "shop2"));
    const std::string otherBackup = work("shop220240105080309.bak");
    ASSERT_TRUE(serverExecute("BACKUP DATABASE shop2 TO DISK = ?", {otherBackup}));
    testsupport::writeFile(work("junk_Data.MDF"), "not a database");
    testsupport::writeFile(work("junk_Log.LDF"), "not a log file");
    std::unique_ptr<platform::dbserver::Connection> user;
    struct Case {
        const char* action;
        std::function<void()> act;
        std::string statement;
        platform::dbserver::Row values;
        std::string database;
        std::string box;
    };
    const std::string backupFile = work(std::string("bak/") + kBackupName);
    const Case cases[] = {
        // The backup's own file cannot be made: a folder stands in its place (mode bits would
        // not stop root).
        {"backup",
            [&] {
                fs::create_directories(backupFile);
                backUp();
            },
            "BACKUP DATABASE shop TO DISK = ?", {backupFile}, "shop", "数据库shop备份失败!!!"},
        {"restore", [&] { restore(otherBackup); }, "RESTORE DATABASE shop FROM DISK = ? WITH RECOVERY", {otherBackup},
            "shop", "数据库shop恢复失败!!!"},
        // Another program works on the database.
        {"detach",
            [&] {
                platform::dbserver::Status status;
                user = platform::dbserver::Connection::connect({serverName(), "sa", kPassword, "shop"}, status);
                ASSERT_TRUE(user) << status.errorText;
                m_window->sle_database->setText("shop");
                m_boxes->answer(kYes);
                testsupport::clickThroughWindow(*m_window->rb_1);
            },
            "EXEC sp_detach_db ?", {std::string("shop")}, "shop", "分离数据库shop失败!!!"},
        {"attach", [&] { attach("junk", work("junk_Data.MDF"), work("junk_Log.LDF")); }, "EXEC sp_attach_db ?, ?, ?",
            {std::string("junk"), work("junk_Data.MDF"), work("junk_Log.LDF")}, "junk", "数据库 junk 附加失败!!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        std::string written;
        {
            testsupport::CapturedStderr errors;
            c.act();
            written = errors.text();
        }
        EXPECT_EQ(lastText(), c.box);
        const platform::dbserver::Status again = serverRun(c.statement, c.values);
        ASSERT_FALSE(again.ok()) << "the test's own statement should fail as well";
        // A password is never written, also where a path happens to hold its letters.
        std::string reason = again.errorText;
        const std::string password = kPassword;
        for (auto at = reason.find(password); at != std::string::npos; at = reason.find(password, at + 3))
            reason.replace(at, password.size(), "***");
        EXPECT_EQ(written,
            "ormsby: " + std::string(c.action) + " of database \"" + c.database + "\" failed: " + reason + "\n");
        EXPECT_EQ(written.find(password), std::string::npos) << written;
    }
}

TEST_F(ChosenShop, ABakThatIsAFileStopsTheBackup)
{
    testsupport::writeFile(work("bak"), "not a folder");
    wp::RecordedPointers pointers;
    backUp();
    EXPECT_EQ(texts().back(), "创建备份文件夹失败,不能备份数据库!!!");
    EXPECT_EQ(testsupport::readFile(work("bak")), "not a folder");
    EXPECT_EQ(fs::current_path().string(), m_work);
    EXPECT_EQ(pointers.log().back(), wp::Pointer::Arrow);
}

TEST_F(ChosenShop, ARestoreBringsBackTheBackupAfterTwoQuestions)
{
    setMarks(1);
    backUp();
    setMarks(2);
    ASSERT_EQ(marks(), 2);
    const std::size_t before = m_boxes->shown().size();
    restore(work(std::string("bak/") + kBackupName));
    const auto& shown = m_boxes->shown();
    ASSERT_EQ(shown.size(), before + 3);
    EXPECT_EQ(shown[before].text,
        "警告：恢复数据库会覆盖当前数据库的全部内容!!!"
        "\r\r建议：恢复数据库前最好先做一备份。\r\r确实需要恢复数据库吗？");
    EXPECT_EQ(shown[before + 1].text,
        "确实需要根据2024年01月05日08时03分09秒的备份(shop20240105080309.bak)\r\r恢复名称为 shop 的数据库吗？");
    EXPECT_EQ(shown[before + 1].title, "系统信息");
    EXPECT_EQ(shown[before + 1].icon, wp::Icon::Question);
    EXPECT_EQ(shown[before + 1].defaultButton, 2);
    EXPECT_EQ(shown[before + 2].text, "名称为shop的数据库已经成功恢复!!!");
    ASSERT_EQ(m_dialogs.requests().size(), 1u);
    EXPECT_EQ(m_dialogs.requests()[0].title, "选择数据库的备份文件");
    EXPECT_EQ(m_dialogs.requests()[0].filter, "BAK files,*.BAK");
    EXPECT_FALSE(m_window->tr_nowbase.isConnected());
    EXPECT_FALSE(m_window->tr_sql.AutoCommit);
    choose("shop");
    EXPECT_EQ(marks(), 1);
}

// A backup damaged since it was written (a bad sector, a torn copy onto a stick) is
// refused, and the database keeps what it holds.
TEST_F(ChosenShop, ADamagedBackupIsRefusedAndTheDatabaseKeepsItsRows)
{
    const std::string payload = "a row of the shop that the damage hits, 0123456789";
    setMarks(1);
    m_window->tr_nowbase.execute("INSERT INTO mark VALUES (?)", {payload});
    m_window->tr_nowbase.commit();
    backUp();
    const std::string sound = work(std::string("bak/") + kBackupName);
    setMarks(3);
    struct Case {
        const char* what;
        long long offset; // -1: inside the row's payload
        std::size_t bytes;
    } cases[] = {
        {"the header of page 4", 3 * 4096, 7},
        {"a row's payload", -1, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string damaged = work(std::string("damaged") + std::to_string(c.bytes) + "20240105080309.bak");
        fs::copy_file(sound, damaged, fs::copy_options::overwrite_existing);
        const long long at = c.offset >= 0 ? c.offset : testsupport::offsetOf(damaged, payload) + 10;
        ASSERT_GT(at, 0);
        ASSERT_TRUE(testsupport::overwriteBytes(damaged, at, c.bytes));
        restore(damaged);
        EXPECT_EQ(texts().back(), "数据库shop恢复失败!!!");
        choose("shop");
        EXPECT_EQ(marks(), 3);
    }
    restore(sound);
    EXPECT_EQ(texts().back(), "名称为shop的数据库已经成功恢复!!!");
    choose("shop");
    EXPECT_EQ(marks(), 2) << "the backup's one mark and its row";
}

TEST_F(ChosenShop, ARestoreTakesAnyFileNameButOnlyThisDatabasesBackup)
{
    setMarks(1);
    backUp();
    fs::copy_file(work(std::string("bak/") + kBackupName), work("other20240105080309.bak"));
    // A backup of another copy of the shipped database, which shares shop's identifier.
    copyShipped("shop2");
    ASSERT_TRUE(serverAttach("shop2", "shop2"));
    ASSERT_TRUE(serverExecute("BACKUP DATABASE shop2 TO DISK = ?", {work("shop220240105080309.bak")}));

    setMarks(5);
    restore(work("other20240105080309.bak"));
    EXPECT_EQ(texts().back(), "名称为shop的数据库已经成功恢复!!!");
    restore(work("shop220240105080309.bak"));
    EXPECT_EQ(texts().back(), "数据库shop恢复失败!!!");
    EXPECT_FALSE(m_window->tr_nowbase.isConnected());
    choose("shop");
    EXPECT_EQ(marks(), 1);
}

TEST_F(ChosenShop, ACancelledOrRefusedChoiceChangesNothing)
{
    backUp();
    fs::copy_file(work(std::string("bak/") + kBackupName), work("shop.BAK"));
    fs::copy_file(work(std::string("bak/") + kBackupName), work("20240105080309.bak"));
    wp::RecordedPointers pointers;
    struct Case {
        const char* name;
        std::optional<std::string> path;
        int secondAnswer;
        std::size_t boxes; // questions shown
    } cases[] = {
        {"cancelled", std::nullopt, 0, 1},
        {"too short", work("shop.BAK"), 0, 1},
        {"18 bytes", work("20240105080309.bak"), 0, 1},
        {"no such file", work("bak/shop20240105080399.bak"), 0, 1},
        {"No to the second question", work(std::string("bak/") + kBackupName), kNo, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = m_boxes->shown().size();
        restore(c.path, c.secondAnswer);
        EXPECT_EQ(m_boxes->shown().size(), before + c.boxes) << "no message";
        EXPECT_TRUE(pointers.log().empty()) << "the pointer never changes";
        EXPECT_TRUE(m_window->tr_nowbase.isConnected());
        EXPECT_EQ(fs::current_path().string(), m_work);
    }
}

} // namespace
} // namespace ormsby_test
