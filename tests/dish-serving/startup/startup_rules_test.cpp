#include "dish-serving/setup-cfg/SetupCfgReaders.h"
#include "dish-serving/startup/DefaultDbPass.h"
#include "dish-serving/startup/StartupRules.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quillet;
using testsupport::TempFolder;

TEST(StartupRulesTest, TheShopFolderNamesTheDatabase)
{
    struct {
        const char* directory;
        const char* database;
    } const cases[] = {
        {"/srv/Store1", "Store1"},
        {"/", ""}, // the root gives no name, and the registration does nothing
        {"/srv/O'Brien", "O'Brien"},
        {"/srv/一号店", "一号店"},
        {"/srv/with blank ", "with blank "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(databaseNameOfDirectory(c.directory), c.database) << c.directory;
    EXPECT_EQ(directoryWithSeparator("/srv/Store1") + std::string(kDataFileName), "/srv/Store1/dat/sydat_Data.MDF");
    EXPECT_EQ(directoryWithSeparator("/srv/Store1/") + std::string(kLogFileName), "/srv/Store1/dat/sydat_Log.LDF");
    EXPECT_EQ(directoryWithSeparator("/"), "/");
}

TEST(StartupRulesTest, TheRegistrationsTextsStandExactly)
{
    EXPECT_EQ(engineMissingText("www.example.com"),
        "没有安装 MICROSOFT SQLSERVER 2000 数据库环境 \r\r请先安装 MICROSOFT SQLSERVER 2000 "
        "或到网站www.example.com下载安装 MSDE \r\r安装后连接好数据库，然后重新打开软件!!!");
    EXPECT_EQ(setupFileMissingText("SETUP.CFG"), "配置文件SETUP.CFG不存在!!!");
    EXPECT_EQ(connectionFailedText("bad"), "连接数据库服务器失败。\n\r错误信息：bad");
    EXPECT_EQ(databaseExistsText("Store1"), "名称为Store1的数据库已经存在, 不能重复附加数据库!!!");
    EXPECT_EQ(attachFailedText("Store1"), "数据库 Store1 附加失败!!!");
}

TEST(StartupRulesTest, HostsAndAddressesOfTheProductSite)
{
    struct {
        const char* address;
        const char* host;
    } const cases[] = {
        {"https://dl.example.org:8443/x", "dl.example.org"},
        {"https://www.example.com", "www.example.com"},
        {"http://www.example.com/a/b", "www.example.com"},
        {"www.example.com/a", "www.example.com"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hostOfAddress(c.address), c.host) << c.address;
    EXPECT_EQ(downloadAddress("https://a.example"), "https://a.example/Dwn/MSSqlSetup.exe");
    EXPECT_EQ(demonstrationAddress("https://a.example"), "https://a.example/Home/Czxx.aspx?splb=2001&spbm=CZ010001");

    TempFolder folder;
    const std::string file = folder.file("quillet-settings.ini");
    TempFolder::write(file, "[Settings]\r\nProductSite=https://site.example/\r\n");
    EXPECT_EQ(resolveProductSite({std::nullopt, file, "https://built.example"}), "https://site.example");
    EXPECT_EQ(resolveProductSite({"https://env.example//", file, "x"}), "https://env.example");
    EXPECT_EQ(
        resolveProductSite({std::nullopt, folder.file("none.ini"), "https://built.example"}), "https://built.example");
}

TEST(StartupRulesTest, AComputerNameThatDoesNotFitIsUnreadable)
{
    EXPECT_EQ(computerNameFromBuffer(std::string(59, 'a')), std::string(59, 'a'));
    EXPECT_EQ(computerNameFromBuffer(std::string(60, 'a')), "");
    EXPECT_EQ(setupcfg::localServerName(computerNameFromBuffer(std::string(61, 'a'))), "\\KORVENT");
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(readComputerName(), computerNameFromBuffer(host));
}

TEST(StartupRulesTest, OnlyATrustedInstallerIsStartable)
{
    TempFolder folder;
    const std::string installer = folder.file("MSSqlSetup.exe");
    EXPECT_EQ(checkInstaller(installer, ::getuid()), InstallerCheck::Missing);
    TempFolder::write(installer, "#!/bin/sh\n");
    ::chmod(installer.c_str(), 0755);
    EXPECT_EQ(checkInstaller(installer, ::getuid()), InstallerCheck::Startable);
    ::chmod(installer.c_str(), 0775);
    EXPECT_EQ(checkInstaller(installer, ::getuid()), InstallerCheck::WritableByOthers);
    ::chmod(installer.c_str(), 0757);
    EXPECT_EQ(checkInstaller(installer, ::getuid()), InstallerCheck::WritableByOthers);
    ::chmod(installer.c_str(), 0755);
    if (::getuid() == 0) {
        // Root may hand a file to another user; a non-root test plays another user.
        ASSERT_EQ(::chown(installer.c_str(), 12345, 12345), 0);
        EXPECT_EQ(checkInstaller(installer, 0), InstallerCheck::ForeignOwner);
        EXPECT_EQ(checkInstaller(installer, 12345), InstallerCheck::Startable);
    } else {
        EXPECT_EQ(checkInstaller(installer, ::getuid() + 1), InstallerCheck::ForeignOwner);
    }
    const std::string link = folder.file("link.exe");
    ASSERT_EQ(::symlink(installer.c_str(), link.c_str()), 0);
    EXPECT_EQ(checkInstaller(link, ::getuid()), InstallerCheck::NotARegularFile);
    EXPECT_EQ(checkInstaller(folder.path(), ::getuid()), InstallerCheck::NotARegularFile);
}
