#include "tests/dish-serving/startup-gui/ShopFixture.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/WindowMouse.h"

#include "dish-serving/setup-cfg/SetupCfg.h"
#include "dish-serving/startup-gui/f_register_sql.h"
#include "dish-serving/startup/DefaultDbPass.h"

#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/ResponseWindows.h"

#include <QLineEdit>
#include <QPushButton>

using namespace quillet;
using namespace startup_test;

namespace {

class RegistrationTest : public ShopFixture {
protected:
    // The dialog's script: confirm what it shows, after `edit` has changed it.
    void confirmWith(std::function<void(wp::Window&)> edit = {})
    {
        windows.script([edit](wp::Window& w) {
            if (edit)
                edit(w);
            testsupport::clickThroughWindow(*w.findChild<QPushButton*>(QStringLiteral("cb_f2")));
        });
    }
    static void type(wp::Window& w, const char* edit, const char* text)
    {
        w.findChild<QLineEdit*>(QString::fromUtf8(edit))->setText(QString::fromUtf8(text));
    }
    std::string read(std::string_view section, std::string_view key) const
    {
        return setupcfg::read(setupFile(), section, key, "(missing)");
    }
    void expectOneBox(const std::string& title, const std::string& text, wp::Icon icon = wp::Icon::Information)
    {
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, title);
        EXPECT_EQ(boxes.shown()[0].text, text);
        EXPECT_EQ(boxes.shown()[0].icon, icon);
    }

    wp::ScriptedMessageBoxes boxes;
    wp::ScriptedResponseWindows windows;
    RecordingProcesses processes;
};

} // namespace

TEST_F(RegistrationTest, MissingFilesAreReportedBeforeAnythingElse)
{
    std::filesystem::remove(shop + "/dat/sydat_Data.MDF");
    EXPECT_EQ(f_register_sql(), -1);
    expectOneBox("系统信息", "数据库文件" + shop + "/dat/sydat_Data.MDF不存在!!!");
    std::filesystem::remove(setupFile());
    EXPECT_EQ(f_register_sql(), -1);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "配置文件SETUP.CFG不存在!!!");
    EXPECT_TRUE(windows.opened().empty());
}

TEST_F(RegistrationTest, WithoutTheEngineTheInstallerStartsOrTheDownloadWindowOpens)
{
    removeProductCode();
    const std::string installer = shop + "/MSSqlSetup.exe";
    testsupport::TempFolder::write(installer, "#!/bin/sh\n");
    ::chmod(installer.c_str(), 0700);
    EXPECT_EQ(f_register_sql(), -1);
    EXPECT_EQ(processes.started, std::vector<std::string>{installer});
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(windows.opened().empty());

    std::filesystem::remove(installer);
    EXPECT_EQ(f_register_sql(), -1);
    expectOneBox("系统提示", engineMissingText(hostOfAddress(productSite())));
    EXPECT_EQ(windows.opened(), std::vector<std::string>{"w_msde"});
    EXPECT_EQ(setupBytes(), kShippedSetup);
}

TEST_F(RegistrationTest, TheDialogGetsTheProposalAndACancelEndsQuietly)
{
    gs_find.wtitle = "untouched";
    str_data seen;
    windows.script([&](wp::Window& w) {
        seen = gs_find;
        testsupport::clickThroughWindow(*w.findChild<QPushButton*>(QStringLiteral("cb_esc")));
    });
    EXPECT_EQ(f_register_sql(), -1);
    EXPECT_EQ(seen.scode, "");
    EXPECT_EQ(seen.sname, setupcfg::localServerName(readComputerName()));
    EXPECT_EQ(seen.svalue, "Store1");
    EXPECT_EQ(seen.sfilter, "sa");
    EXPECT_EQ(seen.sfield, kSaPassword);
    EXPECT_EQ(seen.stable, "MSS Microsoft SQL Server 6.x");
    EXPECT_EQ(gs_find.wtitle, "untouched");
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(setupBytes(), kShippedSetup);
    EXPECT_EQ(attachedFile("Store1"), "");
}

TEST_F(RegistrationTest, AWrongPasswordShowsTheServersTextWithoutThePassword)
{
    confirmWith([](wp::Window& w) { type(w, "sle_code", "wrong-guess"); });
    EXPECT_EQ(f_register_sql(), -1);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const auto& box = boxes.shown()[0];
    EXPECT_EQ(box.title, "数据库连接错误!");
    EXPECT_EQ(box.icon, wp::Icon::StopSign);
    const std::string prefix = "连接数据库服务器失败。\n\r错误信息：";
    ASSERT_EQ(box.text.rfind(prefix, 0), 0u) << box.text;
    EXPECT_GT(box.text.size(), prefix.size()) << "the server's own text follows";
    EXPECT_EQ(box.text.find("wrong-guess"), std::string::npos);
    EXPECT_EQ(setupBytes(), kShippedSetup);
}

TEST_F(RegistrationTest, ANameAlreadyAttachedIsLeftAlone)
{
    const std::string other = root.file("other");
    std::filesystem::create_directories(other);
    makeDatabaseFiles(other + "/a.MDF", other + "/a.LDF");
    attach("STORE1", other + "/a.MDF", other + "/a.LDF");
    const std::string before = attachedFile("Store1");
    confirmWith();
    EXPECT_EQ(f_register_sql(), -1);
    expectOneBox("系统信息", "名称为Store1的数据库已经存在, 不能重复附加数据库!!!");
    EXPECT_EQ(attachedFile("Store1"), before);
    EXPECT_EQ(setupBytes(), kShippedSetup);
}

TEST_F(RegistrationTest, ARefusedAttachIsReported)
{
    std::filesystem::remove(shop + "/dat/sydat_Log.LDF");
    confirmWith();
    EXPECT_EQ(f_register_sql(), -1);
    expectOneBox("系统信息", "数据库 Store1 附加失败!!!");
    EXPECT_EQ(setupBytes(), kShippedSetup);
}

TEST_F(RegistrationTest, SuccessAttachesAndRecordsTheConnectionKeepingTheRestOfTheFile)
{
    // SETUP.CFG holds the password: its 0600 is kept where a new file would get 0644.
    testsupport::ScopedUmask umask(022);
    confirmWith();
    EXPECT_EQ(f_register_sql(), 0);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(std::filesystem::path(attachedFile("Store1")), std::filesystem::canonical(shop + "/dat/sydat_Data.MDF"));
    using namespace setupcfg;
    struct {
        std::string_view section, key;
        std::string expected;
    } const keys[] = {
        {section::SYSTEM, key::Net_Loc, "1"},
        {section::NETDB, key::DBMS, "MSS Microsoft SQL Server 6.x"},
        {section::NETDB, key::UserId, "sa"},
        {section::NETDB, key::DBPass, kSaPassword},
        {section::NETDB, key::LogId, "sa"},
        {section::NETDB, key::LogPass, kSaPassword},
        {section::NETDB, key::DataBase, "Store1"},
        {section::NETDB, key::ServerName, localServerName(readComputerName())},
    };
    for (const auto& k : keys)
        EXPECT_EQ(read(k.section, k.key), k.expected) << k.key;
    EXPECT_EQ(read(section::NETDB, key::DBParm), "(missing)");
    const std::string bytes = setupBytes();
    EXPECT_EQ(bytes.rfind("; site notes\r\n[SYSTEM]\r\nGSMC=\r\nNet_Loc=1\r\n", 0), 0u) << bytes;
    EXPECT_NE(bytes.find("[CTSY]\r\nCTBM=01\r\n"), std::string::npos);
    struct stat info { };
    ASSERT_EQ(::stat(setupFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(RegistrationTest, ANameTypedInTheDialogAttachesTheShopsFilesUnderIt)
{
    confirmWith([](wp::Window& w) {
        type(w, "sle_database", " Shop2 ");
        gs_find.stable = "xyz";
    });
    EXPECT_EQ(f_register_sql(), 0);
    EXPECT_EQ(std::filesystem::path(attachedFile("Shop2")), std::filesystem::canonical(shop + "/dat/sydat_Data.MDF"));
    EXPECT_EQ(attachedFile("Store1"), "");
    EXPECT_EQ(read(setupcfg::section::NETDB, setupcfg::key::DataBase), "Shop2");
    EXPECT_EQ(read(setupcfg::section::NETDB, setupcfg::key::DBMS), "MSS Microsoft SQL Server 6.x");
    EXPECT_EQ(gs_find.stable, "MSS Microsoft SQL Server 6.x");
}

TEST_F(RegistrationTest, ARecordThatCannotBeSavedUndoesTheAttach)
{
    // A password GBK cannot hold: the server takes it, SETUP.CFG cannot.
    const std::string password = "pass😀";
    initialiseInstance(password);
    ::setenv("QUILLET_DEFAULT_DB_PASS", password.c_str(), 1);
    confirmWith();
    EXPECT_EQ(f_register_sql(), -1);
    expectOneBox("系统信息", "数据库 Store1 附加失败!!!");
    EXPECT_EQ(attachedFile("Store1", password), "");
    EXPECT_EQ(setupBytes(), kShippedSetup);
}

TEST_F(RegistrationTest, TheRootDirectoryDoesNothing)
{
    WorkingDirectory atRoot("/");
    EXPECT_EQ(f_register_sql(), 0);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(windows.opened().empty());
}

TEST_F(RegistrationTest, QuotesAndChineseInTheFolderNameAttachExactly)
{
    const std::string other = root.file("一号店's");
    std::filesystem::create_directories(other + "/dat");
    makeDatabaseFiles(other + "/dat/sydat_Data.MDF", other + "/dat/sydat_Log.LDF");
    testsupport::TempFolder::write(other + "/SETUP.CFG", kShippedSetup);
    WorkingDirectory inOther(other);
    confirmWith();
    EXPECT_EQ(f_register_sql(), 0);
    EXPECT_EQ(
        std::filesystem::path(attachedFile("一号店's")), std::filesystem::canonical(other + "/dat/sydat_Data.MDF"));
    EXPECT_EQ(setupcfg::read(other + "/SETUP.CFG", setupcfg::section::NETDB, setupcfg::key::DataBase, ""), "一号店's");
}
