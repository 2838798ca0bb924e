#include "database-tool/core/ActionTexts.h"
#include "database-tool/core/ToolRules.h"

#include <gtest/gtest.h>

namespace ormsby {
namespace {

TEST(ToolRules, TitleCarriesTheCompanyNameAsRead)
{
    EXPECT_EQ(windowTitleFor("好味餐厅"), "好味餐厅 --- 连接数据库");
    EXPECT_EQ(windowTitleFor(" 好味"), " 好味 --- 连接数据库") << "the leading blank stays";
    EXPECT_EQ(windowTitleFor(""), "连接数据库");
}

TEST(ToolRules, CentringCutsTowardZero)
{
    EXPECT_EQ(centredPosition(3657, 2670), 493);
    EXPECT_EQ(centredPosition(2400, 1424), 488);
    EXPECT_EQ(centredPosition(2000, 2670), -335) << "a screen smaller than the window";
}

TEST(ToolRules, LogFileFollowsTheDataFile)
{
    struct Case {
        const char* dataFile;
        const char* logFile;
    } cases[] = {
        {"/db/shop_Data.MDF", "/db/shop_Log.LDF"},
        {"/db/shopdata.mdf", "/db/shopLog.LDF"}, // the last 8 bytes, any case
        {"/db/master.mdf", ""},
        {"/db/好味_Data.MDF", "/db/好味_Log.LDF"},
        {"DATA.MDF", "Log.LDF"},
        {"ATA.MDF", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logFileFor(c.dataFile), c.logFile) << c.dataFile;
}

TEST(ToolRules, DatabaseNameFromTheFileName)
{
    struct Case {
        const char* fileName;
        const char* name;
    } cases[] = {
        {"shop_Data.MDF", "shop"},
        {"shop.MDF", "shop.MDF"},
        {"_x_Data.MDF", ""},
        {"好味_店_Data.MDF", "好味"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(databaseNameFromFile(c.fileName), c.name) << c.fileName;
}

TEST(ToolRules, BackupPathInTheBakFolder)
{
    const platform::clock::LocalDateTime time{2024, 1, 5, 8, 3, 9};
    const std::string stamp = stampOf(time);
    EXPECT_EQ(stamp, "20240105080309");
    struct Case {
        const char* workingDirectory;
        const char* path;
    } cases[] = {
        {"/srv/app", "/srv/app/bak/shop20240105080309.bak"},
        {"/", "/bak/shop20240105080309.bak"},
        {"/srv/app/bak", "/srv/app/bak/shop20240105080309.bak"}, // the folder itself
        {"/srv/app/BAK", "/srv/app/BAK/bak/shop20240105080309.bak"}, // "/bak" in exact case only
        {"/srv/app/", "/srv/app/bak/shop20240105080309.bak"},
        {" /srv/app ", "/srv/app/bak/shop20240105080309.bak"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backupPathFor(c.workingDirectory, "shop", stamp), c.path) << c.workingDirectory;
}

TEST(ToolRules, RestoreAcceptsLongBakNamesAndShowsTheirStamp)
{
    struct Case {
        const char* fileName;
        bool accepted;
    } cases[] = {
        {"shop20240105080309.bak", true},
        {"other20240105080309.BaK", true},
        {"backup_of_shop_copy.bak", true},
        {"20240105080309.bak", false}, // exactly 18 bytes
        {"shop.BAK", false},
        {"shop20240105080309.bak1", false},
        {"好味餐厅好xy.bak", false}, // 16 GBK bytes, though 21 in UTF-8
        {"好味餐厅好味餐厅x.bak", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(acceptsBackupFileName(c.fileName), c.accepted) << c.fileName;

    EXPECT_EQ(restoreQuestion("shop20240105080309.bak", "shop"),
        "确实需要根据2024年01月05日08时03分09秒的备份(shop20240105080309.bak)\r\r恢复名称为 shop 的数据库吗？");
    EXPECT_EQ(restoreQuestion("backup_of_shop_copy.bak", "shop"),
        "确实需要根据p_of年_s月ho日p_时co分py秒的备份(backup_of_shop_copy.bak)\r\r恢复名称为 shop 的数据库吗？");
}

TEST(ActionTexts, NameTestsOfEachAction)
{
    struct Case {
        Action action;
        const char* name;
        bool refused;
    } cases[] = {
        {Action::Attach, "", true},
        {Action::Attach, "tempdb", false},
        {Action::Detach, "tempdb", true},
        {Action::Detach, "northwind", true},
        {Action::Detach, "TempDB", false}, // exact comparison
        {Action::Detach, "Master", false},
        {Action::Backup, "a/b", true}, // would leave the backup folder
        {Action::Backup, "..", false},
        {Action::Restore, "a/b", false},
        {Action::Restore, "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameRefused(c.action, c.name), c.refused) << static_cast<int>(c.action) << " " << c.name;
}

// A report is one line, whatever the name or the server's text holds.
TEST(ActionTexts, FailureReportIsOneLine)
{
    struct Case {
        Action action;
        const char* name;
        const char* reason;
        const char* report;
    } cases[] = {
        {Action::Backup, "shop", "Cannot write backup device '/x': No space left on device",
            "ormsby: backup of database \"shop\" failed: Cannot write backup device '/x': No space left on device"},
        {Action::Restore, "好味", "line 1\r\nline 2\ttab",
            "ormsby: restore of database \"好味\" failed: line 1  line 2 tab"},
        {Action::Attach, "a\nb", "", "ormsby: attach of database \"a b\" failed: the server gave no reason"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureReport(c.action, c.name, c.reason), c.report) << c.name;
}

} // namespace
} // namespace ormsby
