// tavrin's query layer over its database set up as an installation sets it up:
// named parameters, GBK at the boundary, the shortcuts' failures, transactions,
// cached grid updates, the connection context and the employees' passwords.

#include "tests/support/MocyInstance.h"

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/Instance.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/db/Employees.h"
#include "terminal-manager/db/NamedParameters.h"
#include "terminal-manager/db/QueryFunctions.h"
#include "terminal-manager/db/Session.h"
#include "terminal-manager/db/SqlByName.h"
#include "terminal-manager/link/AppError.h"
#include "terminal-manager/link/ProgramLocation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace tavrin::db;
using platform::text::gbkToUtf8;
using platform::text::utf8ToGbk;

std::string g(const char* utf8) { return utf8ToGbk(utf8); }

TEST(NamedParameters, BecomePositionalOutsideQuotesAndComments)
{
    struct Case {
        const char* sql;
        const char* positional;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"update t set 编号 = :编号 where 编号 = :OLD_编号", "update t set 编号 = ? where 编号 = ?",
            {"编号", "OLD_编号"}},
        {"select ':x', \":y\", [:z] from t where a=:a_1", "select ':x', \":y\", [:z] from t where a=?", {"a_1"}},
        {"select 'it''s :x' || :b", "select 'it''s :x' || ?", {"b"}},
        {"select :a, :A, :a -- :c\n/* :d */", "select ?, ?, ? -- :c\n/* :d */", {"a", "A", "a"}},
        {"select a::text, b: c, :", "select a::text, b: c, :", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        PositionalSql result = toPositional(c.sql);
        EXPECT_EQ(result.sql, c.positional);
        EXPECT_EQ(result.names, c.names);
    }
    std::string missing;
    auto row = bindByName({"a", "OLD_B", "a"}, {{"old_b", std::int64_t{2}}, {"A", std::string("x")}}, missing);
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, (Row{std::string("x"), std::int64_t{2}, std::string("x")}));
    EXPECT_FALSE(bindByName({"a", "c"}, {{"a", Null{}}}, missing));
    EXPECT_EQ(missing, "c");
}

TEST(DatabaseSettingsFile, NamesServerDatabaseAndTheOnePassword)
{
    tavrin::setProgramPath("/opt/pos/tavrin");
    EXPECT_EQ(databaseSettingsPath(), "/opt/pos/tavrin-database.ini");
    tavrin::setProgramPath("");

    auto shipped = loadDatabaseSettings(FOH_SOURCE_DIR "/terminal-manager/data/tavrin-database.ini");
    EXPECT_EQ(shipped.ServerName, platform::dbserver::Instance::serverName("TAVRIN"));
    EXPECT_EQ(shipped.DatabaseName, "mocy");
    EXPECT_FALSE(shipped.DatabasePassword.empty());
    EXPECT_EQ(platform::ini::readString(FOH_SOURCE_DIR "/terminal-manager/data/tavrin-database.ini", "Database",
                  "PasswordChangeDbPassword", "none"),
        "none");

    testsupport::TempFolder dir("database_settings");
    auto missing = loadDatabaseSettings(dir.file("tavrin-database.ini"));
    EXPECT_EQ(missing.ServerName, defaultServerName());
    EXPECT_EQ(missing.DatabaseName, "mocy");
    EXPECT_TRUE(missing.DatabasePassword.empty());

    testsupport::writeFile(dir.file("tavrin-database.ini"),
        "[Database]\r\nServerName=host\\OTHER\r\nDatabaseName=shop\r\nDatabasePassword=pw\r\n");
    auto given = loadDatabaseSettings(dir.file("tavrin-database.ini"));
    EXPECT_EQ(given.ServerName, "host\\OTHER");
    EXPECT_EQ(given.DatabaseName, "shop");
    EXPECT_EQ(given.DatabasePassword, "pw");
}

TEST(DatabaseSettingsFile, APasswordWithOuterBlanksOrQuotesIsSetUpReadBackAndLogsIn)
{
    // Read raw, the settings reader would drop the blanks and the quotes of these.
    for (const char* password : {" leading blank", "\"in quotes\"", "'single' and trailing\t"}) {
        SCOPED_TRACE(password);
        testsupport::MocyInstance mocy(password);
        ASSERT_TRUE(mocy.ready()) << mocy.error();
        EXPECT_EQ(loadDatabaseSettings(mocy.iniPath()).DatabasePassword, password);
        Database db(loadDatabaseSettings(mocy.iniPath()));
        const Status opened = db.open();
        EXPECT_TRUE(opened.ok()) << opened.errorText;
    }
}

class Mocy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_mocy.ready()) << m_mocy.error();
        m_db.setSettings(m_mocy.settings());
        SetMainDatabase(&m_db);
    }
    void TearDown() override { SetMainDatabase(nullptr); }

    std::int64_t count(const char* table)
    {
        Query query;
        EXPECT_TRUE(OpenQuery(query, g((std::string("Select Count(*) From ") + table).c_str())));
        return query.rowCount() == 1 ? std::get<std::int64_t>(query.row(0)[0]) : -1;
    }
    void addStation(const char* number, const char* computer = "PC1")
    {
        ExecSql(SqlByName(g("UQry_JZ_Insert")),
            {{g("编号"), std::string(number)}, {g("名称"), g("大厅")}, {g("状态"), std::string("1")},
                {g("计算机"), std::string(computer)}, {g("串口"), std::string("COM1")}});
    }

    testsupport::MocyInstance m_mocy;
    Database m_db;
};

TEST_F(Mocy, TheSetupScriptGivesTheLoginDbaWhateverItsCase)
{
    struct stat info { };
    ASSERT_EQ(::stat(m_mocy.iniPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the settings file holds the password";
    // The data file holds the operators' password hashes; the log file goes with it.
    for (const char* file : {"mocy_Data.MDF", "mocy_Log.LDF"}) {
        ASSERT_EQ(::stat(m_mocy.folder().file(std::string("data/") + file).c_str(), &info), 0) << file;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
    EXPECT_EQ(m_mocy.settings().DatabaseName, "mocy");
    EXPECT_EQ(m_mocy.settings().ServerName, platform::dbserver::Instance::serverName("TAVRIN"));
    for (const char* login : {"DBA", "dba"}) {
        Database db(m_mocy.settings(), login);
        EXPECT_TRUE(db.open().ok()) << login;
    }
    DatabaseSettings wrong = m_mocy.settings();
    wrong.DatabasePassword += "x";
    Database refused(wrong);
    Status status = refused.open();
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.errorText.find(wrong.DatabasePassword), std::string::npos) << "no password in error texts";
    EXPECT_FALSE(refused.connected());
}

TEST_F(Mocy, TextIsGbkHereAndUtf8OnTheServer)
{
    addStation("01", "O'NEIL");
    Query query;
    ASSERT_TRUE(OpenQuery(query, SqlByName(g("CX无线基站"))));
    ASSERT_EQ(query.rowCount(), 1u);
    EXPECT_EQ(query.fieldNames(), (std::vector<std::string>{g("编号"), g("名称"), g("状态"), g("计算机"), g("串口")}));
    EXPECT_EQ(query.text(0, g("名称")), g("大厅"));
    EXPECT_EQ(query.text(0, g("计算机")), "O'NEIL");

    // The server holds UTF-8: another program reads the same row in its own form.
    platform::dbserver::Status status;
    auto raw = platform::dbserver::Connection::connect(
        {m_mocy.settings().ServerName, "DBA", m_mocy.password(), "mocy"}, status);
    ASSERT_TRUE(raw) << status.errorText;
    platform::dbserver::Row row;
    ASSERT_TRUE(raw->selectOne("SELECT 名称 FROM 无线基站 WHERE 编号 = ?", {std::string("01")}, row).ok());
    EXPECT_EQ(std::get<std::string>(row[0]), "大厅");
}

TEST_F(Mocy, ShortcutsReportFailuresAsTheirCallersExpect)
{
    Query query;
    ASSERT_TRUE(OpenQuery(query, "Select 1"));
    EXPECT_TRUE(m_db.connected());
    EXPECT_FALSE(OpenQuery(query, "Select * From nowhere"));
    EXPECT_FALSE(query.active());
    EXPECT_FALSE(m_db.connected()) << "a failed query closes the main connection";
    EXPECT_FALSE(OpenQuery(query, g("Select * From 无线基站 Where 编号 = :编号")));
    EXPECT_TRUE(OpenQuery(query, "Select 1")) << "the next use connects afresh";

    try {
        ExecSql("Delete From nowhere");
        FAIL() << "ExecSql passes errors on";
    } catch (const tavrin::AppError& error) {
        EXPECT_EQ(error.kind(), tavrin::ErrorKind::Database);
        EXPECT_EQ(error.className(), "EDBEngineError");
    }
    EXPECT_NO_THROW(ExecSql(SqlByName(g("UQry_JZ_Delete")), {{g("OLD_编号"), std::string("77")}}))
        << "a delete that finds nothing is no error";

    SetMainDatabase(nullptr);
    EXPECT_FALSE(OpenQuery(query, "Select 1"));
    EXPECT_THROW(ExecSql("Select 1"), tavrin::AppError);
}

TEST_F(Mocy, ExecSqlInTransactionKeepsAllOrNothing)
{
    Statement insert{SqlByName(g("UQry_JZ_Insert")),
        {{g("编号"), std::string("01")}, {g("名称"), std::string("A")}, {g("状态"), std::string("1")},
            {g("计算机"), std::string("PC")}, {g("串口"), std::string("COM1")}}};
    Statement second = insert;
    second.params[0].value = std::string("02");
    EXPECT_FALSE(ExecSqlInTransaction({insert, second, insert}, m_db)) << "01 twice";
    EXPECT_EQ(count("无线基站"), 0);
    EXPECT_FALSE(m_db.inTransaction());
    EXPECT_TRUE(ExecSqlInTransaction({insert, second}, m_db));
    EXPECT_EQ(count("无线基站"), 2);

    m_db.setFaultInjector([](std::string_view sql) {
        return sql.find("Delete") != std::string_view::npos ? std::string("injected") : std::string();
    });
    EXPECT_FALSE(ExecSqlInTransaction(
        {{SqlByName(g("UQry_JZ_Delete")), {{g("OLD_编号"), std::string("01")}}}, {SqlByName(g("Delete无线终端")), {}}},
        m_db));
    m_db.setFaultInjector({});
    EXPECT_EQ(count("无线基站"), 2);
}

TEST_F(Mocy, MessagesAreNumberedAsNumbersAndStartUnsent)
{
    // max + 1 inside the insert, in a transaction that takes the write lock first.
    for (int i = 0; i < 11; ++i) {
        ASSERT_TRUE(m_db.startTransaction().ok());
        ASSERT_TRUE(m_db.execute(g("Insert Into 短信信箱 (编号, 发送机编号, 接受机编号, 内容) Select "
                                   "COALESCE(Max(编号), 0) + 1, :s, :r, :t From 短信信箱"),
                            {{"s", std::string("200")}, {"r", std::string("003")}, {"t", std::string("hi")}})
                        .ok());
        ASSERT_TRUE(m_db.commit().ok());
    }
    Query query;
    ASSERT_TRUE(OpenQuery(query, g("Select Max(编号), Count(*), Min(是否已发送), Max(是否已发送) From 短信信箱")));
    EXPECT_EQ(query.row(0), (Row{std::int64_t{11}, std::int64_t{11}, std::string("0"), std::string("0")}));
}

TEST_F(Mocy, CachedUpdatesApplyTogetherOrStayPending)
{
    addStation("01");
    addStation("02");
    UpdateSql stations{SqlByName(g("UQry_JZ_Delete")), SqlByName(g("UQry_JZ_Insert")), SqlByName(g("UQry_JZ_Modify"))};
    UpdateSql terminals{
        SqlByName(g("UQry_Dcj_Delete")), SqlByName(g("UQry_Dcj_Insert")), SqlByName(g("UQry_Dcj_Modify"))};
    Query qryJz;
    Query qryDcj;
    ASSERT_TRUE(OpenQuery(qryJz, SqlByName(g("CX无线基站"))));
    ASSERT_TRUE(OpenQuery(qryDcj, SqlByName(g("CX无线终端")), {{g("计算机"), std::string("pc1")}}));
    ASSERT_EQ(qryJz.rowCount(), 2u);
    ASSERT_EQ(qryDcj.rowCount(), 0u);

    // Station 01 renumbered 03, station 02 deleted, 04 added; two terminals with the
    // same number on one station: the save fails as a whole.
    ASSERT_TRUE(qryJz.setValue(0, g("编号"), std::string("03")));
    qryJz.deleteRow(1);
    size_t added = qryJz.appendRow();
    for (auto [field, value] : {std::pair{"编号", "04"}, {"名称", "B"}, {"状态", "1"}, {"计算机", "PC1"}})
        qryJz.setValue(added, g(field), std::string(value));
    for (int i = 0; i < 2; ++i) {
        size_t row = qryDcj.appendRow();
        qryDcj.setValue(row, g("编号"), std::string("007"));
        qryDcj.setValue(row, g("基站编号"), std::string("03"));
        qryDcj.setValue(row, g("可用状态"), std::string("1"));
    }
    EXPECT_FALSE(ApplyUpdatesInTransaction(m_db, {{qryJz, stations}, {qryDcj, terminals}}).ok());
    EXPECT_FALSE(m_db.inTransaction());
    EXPECT_TRUE(qryJz.updatesPending());
    EXPECT_TRUE(qryDcj.updatesPending());
    Query check;
    ASSERT_TRUE(OpenQuery(check, SqlByName(g("CX无线基站"))));
    ASSERT_EQ(check.rowCount(), 2u);
    EXPECT_EQ(check.text(0, g("编号")), "01");
    EXPECT_EQ(check.text(1, g("编号")), "02");

    // Mended: the second terminal goes to station 04.
    qryDcj.setValue(1, g("基站编号"), std::string("04"));
    Status status = ApplyUpdatesInTransaction(m_db, {{qryJz, stations}, {qryDcj, terminals}});
    ASSERT_TRUE(status.ok()) << gbkToUtf8(status.errorText);
    EXPECT_FALSE(qryJz.updatesPending());
    EXPECT_FALSE(qryDcj.updatesPending());
    ASSERT_TRUE(OpenQuery(check, g("Select 编号 From 无线基站 Order By 编号")));
    ASSERT_EQ(check.rowCount(), 2u);
    EXPECT_EQ(check.text(0, g("编号")), "03");
    EXPECT_EQ(check.text(1, g("编号")), "04");
    EXPECT_EQ(count("无线终端"), 2);

    // Edited again after the save: the old values are the saved ones.
    qryDcj.setValue(0, g("出厂号"), std::string("F1"));
    ASSERT_TRUE(ApplyUpdatesInTransaction(m_db, {{qryDcj, terminals}}).ok());
    ASSERT_TRUE(OpenQuery(check, g("Select 出厂号 From 无线终端 Where 基站编号 = '03'")));
    EXPECT_EQ(check.text(0, g("出厂号")), "F1");

    // A modification whose row went meanwhile fails instead of losing the edit.
    qryJz.setValue(0, g("名称"), std::string("X"));
    ExecSql(g("Delete From 无线基站"));
    EXPECT_FALSE(ApplyUpdatesInTransaction(m_db, {{qryJz, stations}}).ok());
    qryJz.cancelUpdates();
    EXPECT_FALSE(qryJz.updatesPending());
    EXPECT_EQ(qryJz.text(0, g("名称")), g("大厅"));
}

TEST_F(Mocy, ClosingTheSessionClosesItsQueriesAndRollsBack)
{
    Database mainThreadDb(m_mocy.settings());
    Query qryJz;
    Session session;
    session.add(mainThreadDb);
    session.add(qryJz);
    EXPECT_FALSE(session.isOpen());
    ASSERT_TRUE(OpenQuery(qryJz, mainThreadDb, SqlByName(g("CX无线基站"))));
    EXPECT_TRUE(session.isOpen());
    ASSERT_TRUE(mainThreadDb.startTransaction().ok());
    ASSERT_TRUE(mainThreadDb
                    .execute(SqlByName(g("UQry_JZ_Insert")),
                        {{g("编号"), std::string("01")}, {g("名称"), Null{}}, {g("状态"), Null{}},
                            {g("计算机"), Null{}}, {g("串口"), Null{}}})
                    .ok());
    session.close();
    EXPECT_FALSE(session.isOpen());
    EXPECT_FALSE(qryJz.active());
    EXPECT_FALSE(mainThreadDb.connected());
    EXPECT_EQ(count("无线基站"), 0);
}

TEST_F(Mocy, PasswordsAreStoredHashedAndCheckedAsTyped)
{
    ExecSql(g("Insert Into 雇员 (工号, 名字) Values ('0012', :n)"), {{"n", g("张三")}});
    ASSERT_TRUE(ChangeEmployeePassword(m_db, "0012", "Abc").ok());

    Query stored;
    ASSERT_TRUE(OpenQuery(stored, g("Select 密码 From 雇员")));
    std::string hash = stored.text(0, g("密码"));
    EXPECT_NE(hash.find("$"), std::string::npos);
    EXPECT_EQ(hash.find("Abc"), std::string::npos);

    Status status;
    auto found = FindEmployee(m_db, "0012", "Abc", status);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->number, "0012");
    EXPECT_EQ(found->name, g("张三"));
    EXPECT_TRUE(FindEmployee(m_db, "00123", "Abc", status)) << "the first four characters are the number";
    for (const char* wrong : {"abc", "ABC", "Abc ", "", "' OR '1'='1"})
        EXPECT_FALSE(FindEmployee(m_db, "0012", wrong, status)) << wrong;
    EXPECT_FALSE(FindEmployee(m_db, "0013", "Abc", status));
    EXPECT_TRUE(status.ok());

    EXPECT_TRUE(PasswordEntriesAgree("Abc", "aBC"));
    EXPECT_TRUE(PasswordEntriesAgree("", ""));
    EXPECT_FALSE(PasswordEntriesAgree("abc", "ABD"));
    EXPECT_FALSE(PasswordEntriesAgree("abc", "abc "));
    // Folding stops at double-byte characters: 丄 (81 41) and 乤 (81 61) differ.
    EXPECT_FALSE(PasswordEntriesAgree(g("丄"), g("乤")));

    m_db.setFaultInjector([](std::string_view) { return std::string("injected"); });
    EXPECT_FALSE(ChangeEmployeePassword(m_db, "0012", "new").ok());
    EXPECT_FALSE(FindEmployee(m_db, "0012", "Abc", status));
    EXPECT_FALSE(status.ok());
    m_db.setFaultInjector({});
    EXPECT_TRUE(FindEmployee(m_db, "0012", "Abc", status)) << "the failed change left the password";
}

} // namespace
