#include "platform/dbserver/AdminStatement.h"
#include "platform/dbserver/SqlText.h"

#include <gtest/gtest.h>

using namespace platform::dbserver;

namespace {

using Kind = AdminStatement::Kind;

struct Accepted {
    const char* rule;
    std::string sql;
    Row parameters;
    Kind kind;
    std::string name, first, second; // data and log for attach, the disk path otherwise
};

TEST(AdminStatementTest, AcceptsTheShapesTheProgramsSend)
{
    const Accepted cases[] = {
        {"named, bound", "EXEC sp_attach_db @dbname = ?, @filename1 = ?, @filename2 = ?",
            {std::string("s"), std::string("/d"), std::string("/l")}, Kind::Attach, "s", "/d", "/l"},
        {"no EXEC, Unicode literals",
            "sp_attach_db @dbname = N'Store1', @filename1 = N'/a b/x.MDF', "
            "@filename2 = N'/a b/x.LDF'",
            {}, Kind::Attach, "Store1", "/a b/x.MDF", "/a b/x.LDF"},
        {"named in another order", "execute master..sp_attach_db @filename2 = 'l', @dbname = 'n', @filename1 = 'd';",
            {}, Kind::Attach, "n", "d", "l"},
        {"positional, doubled quotes", "sp_attach_db N'O''Brien', N'/x''y/d', '/l'", {}, Kind::Attach, "O'Brien",
            "/x'y/d", "/l"},
        {"detach named", "EXEC sp_detach_db @dbname = N'shop'", {}, Kind::Detach, "shop", "", ""},
        {"detach bare word", "sp_detach_db shop", {}, Kind::Detach, "shop", "", ""},
        {"detach bound", "sp_detach_db ?", {std::string("a]b")}, Kind::Detach, "a]b", "", ""},
        {"backup delimited", "BACKUP DATABASE [a]]b] TO DISK = N'/bak/a.bak'", {}, Kind::Backup, "a]b", "/bak/a.bak",
            ""},
        {"backup bound", "backup database ? to disk = ?", {std::string("x"), std::string("/p")}, Kind::Backup, "x",
            "/p", ""},
        {"backup plain, comment", "-- nightly\nBACKUP DATABASE shop TO DISK = '/b'", {}, Kind::Backup, "shop", "/b",
            ""},
        {"restore", "RESTORE DATABASE \"sh op\" FROM DISK = N'/b.bak' WITH RECOVERY", {}, Kind::Restore, "sh op",
            "/b.bak", ""},
    };
    for (const auto& c : cases) {
        auto parsed = parseAdminStatement(c.sql, c.parameters);
        ASSERT_TRUE(std::holds_alternative<AdminStatement>(parsed)) << c.rule << ": " << std::get<std::string>(parsed);
        const auto& statement = std::get<AdminStatement>(parsed);
        EXPECT_EQ(statement.kind, c.kind) << c.rule;
        EXPECT_EQ(statement.databaseName, c.name) << c.rule;
        if (c.kind == Kind::Attach) {
            EXPECT_EQ(statement.dataFile, c.first) << c.rule;
            EXPECT_EQ(statement.logFile, c.second) << c.rule;
        } else if (c.kind != Kind::Detach) {
            EXPECT_EQ(statement.diskPath, c.first) << c.rule;
        }
        EXPECT_TRUE(looksAdministrative(c.sql)) << c.rule;
    }
}

TEST(AdminStatementTest, RefusesEverythingElse)
{
    struct Refused {
        const char* rule;
        std::string sql;
        Row parameters;
    } cases[] = {
        {"text after the statement", "sp_detach_db 'a'; DROP TABLE t", {}},
        {"second statement after backup", "BACKUP DATABASE a TO DISK = '/b'; DELETE FROM t", {}},
        {"options on backup", "BACKUP DATABASE a TO DISK = '/b' WITH INIT", {}},
        {"restore without recovery", "RESTORE DATABASE a FROM DISK = '/b'", {}},
        {"restore with more", "RESTORE DATABASE a FROM DISK = '/b' WITH RECOVERY, REPLACE", {}},
        {"unclosed quote", "sp_detach_db 'a", {}},
        {"a path as identifier", "BACKUP DATABASE a TO DISK = [/b]", {}},
        {"argument missing", "sp_attach_db 'a', 'b'", {}},
        {"argument twice", "sp_attach_db @dbname='a', @dbname='b', @filename1='c'", {}},
        {"mixed named and positional", "sp_attach_db @dbname='a', 'b', 'c'", {}},
        {"unknown procedure", "EXEC xp_cmdshell 'rm -rf /'", {}},
        {"placeholder without value", "sp_detach_db ?", {}},
        {"value without placeholder", "sp_detach_db 'a'", {std::string("b")}},
        {"null value", "sp_detach_db ?", {Null{}}},
    };
    for (const auto& c : cases) {
        auto parsed = parseAdminStatement(c.sql, c.parameters);
        EXPECT_TRUE(std::holds_alternative<std::string>(parsed)) << c.rule;
        EXPECT_TRUE(looksAdministrative(c.sql)) << c.rule;
    }
}

TEST(AdminStatementTest, QuotedFormsComeBackAsTheExactName)
{
    for (std::string name : {"x'; DROP DATABASE shop; --", "a]b", "]]'['", "名称 'x'"}) {
        auto parsed = parseAdminStatement(
            "BACKUP DATABASE " + delimitIdentifier(name) + " TO DISK = " + quoteUnicodeLiteral(name + "/p"), {});
        ASSERT_TRUE(std::holds_alternative<AdminStatement>(parsed)) << name;
        EXPECT_EQ(std::get<AdminStatement>(parsed).databaseName, name);
        EXPECT_EQ(std::get<AdminStatement>(parsed).diskPath, name + "/p");
    }
    EXPECT_FALSE(looksAdministrative("SELECT COUNT(*) FROM sysdatabases"));
    EXPECT_FALSE(looksAdministrative("UPDATE cy_cpxf SET zzbz = '1'"));
}

} // namespace
