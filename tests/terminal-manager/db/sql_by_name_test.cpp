// The statement catalogue: every statement as the program has always sent it,
// keys without regard to ASCII case, and every statement run on the schema of a
// database set up as an installation sets it up.

#include "tests/support/MocyInstance.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/app/DesktopHelpers.h"
#include "terminal-manager/db/QueryFunctions.h"
#include "terminal-manager/db/SqlByName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tavrin::db;
using platform::text::gbkToUtf8;
using platform::text::utf8ToGbk;

std::string g(const char* utf8) { return utf8ToGbk(utf8); }

// The catalogue as the program has always sent it: one line per key, "key<TAB>statement",
// UTF-8, byte for byte (blanks included; a statement holds no tab).
std::vector<std::pair<std::string, std::string>> goldenStatements()
{
    const std::string path = std::string(FOH_TEST_DATA_DIR) + "/statement-catalogue/statements.txt";
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::vector<std::pair<std::string, std::string>> statements;
    for (std::string line; std::getline(in, line);) {
        std::size_t tab = line.find('\t');
        EXPECT_NE(tab, std::string::npos) << line;
        if (tab != std::string::npos)
            statements.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return statements;
}

TEST(SqlByName, GivesEveryStatementByteForByteWhateverTheCaseOfTheKey)
{
    const auto statements = goldenStatements();
    ASSERT_FALSE(statements.empty());
    for (const auto& [key, statement] : statements) {
        SCOPED_TRACE(key);
        std::string expected = utf8ToGbk(statement);
        const std::string gbkKey = utf8ToGbk(key);
        EXPECT_EQ(SqlByName(gbkKey), expected);
        EXPECT_EQ(SqlByName(platform::text::asciiLower(gbkKey)), expected);
        EXPECT_EQ(SqlByName(platform::text::asciiUpper(gbkKey)), expected);
    }
    EXPECT_EQ(SqlByName(g("UQry_Jz_Delete")), SqlByName(g("uqry_jz_delete")));
}

TEST(SqlByName, GivesSelect1ForAKeyItDoesNotKnow)
{
    for (const char* key : {"", "CX无线", "UQry_JZ_Delete ", " CX无线基站", "Select 1", "cx无线基站x"})
        EXPECT_EQ(SqlByName(g(key)), "Select 1") << key;
}

TEST(SqlByName, FoldsOnlyLettersOutsideDoubleByteCharacters)
{
    // 丄 is 81 41 in GBK: its trail byte reads as 'A' but is no letter.
    std::string key = g("CX丄");
    ASSERT_EQ(key, "CX\x81\x41");
    EXPECT_EQ(FoldSqlKey(key), "cx\x81\x41");
    EXPECT_EQ(FoldSqlKey("\x81\x41"
                         "B"),
        "\x81\x41"
        "b");
    // A lone lead byte at the end is kept.
    EXPECT_EQ(FoldSqlKey("A\x81"), "a\x81");
}

TEST(SqlByName, BindsWhatTheKeyNeeds)
{
    Statement terminals = SqlStatementByName(g("cx无线终端"));
    ASSERT_EQ(terminals.params.size(), 1u);
    EXPECT_EQ(terminals.params[0].name, g("计算机"));
    EXPECT_EQ(terminals.params[0].value, Value{tavrin::LocalComputerName()});
    EXPECT_EQ(SqlStatementByName(g("EXISTS无线基站")).params.size(), 1u);

    Statement address = SqlStatementByName(g("SendMsg站IP"), "03");
    ASSERT_EQ(address.params.size(), 1u);
    EXPECT_EQ(address.params[0].name, g("编号"));
    EXPECT_EQ(address.params[0].value, Value{std::string("03")});
    EXPECT_TRUE(SqlStatementByName(g("All台类别")).params.empty());
}

// The parameters a grid row gives its update statements.
Params stationRow(const char* number, const char* computer, const char* oldNumber)
{
    return {{g("编号"), std::string(number)}, {g("名称"), g("大厅")}, {g("状态"), std::string("1")},
        {g("计算机"), std::string(computer)}, {g("串口"), std::string("COM1")},
        {g("OLD_编号"), std::string(oldNumber)}};
}

Params terminalRow(const char* number, const char* station, const char* oldNumber, const char* oldStation)
{
    return {{g("编号"), std::string(number)}, {g("可用状态"), std::string("1")},
        {g("出厂号"), std::string("F-") + number}, {g("基站编号"), std::string(station)},
        {g("OLD_编号"), std::string(oldNumber)}, {g("OLD_基站编号"), std::string(oldStation)}};
}

class CatalogueOnMocy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_mocy.ready()) << m_mocy.error();
        m_db.setSettings(m_mocy.settings());
        SetMainDatabase(&m_db);
    }
    void TearDown() override { SetMainDatabase(nullptr); }

    void exec(const char* key, const Params& params)
    {
        Status status = m_db.execute(SqlByName(g(key)), params);
        ASSERT_TRUE(status.ok()) << key << ": " << gbkToUtf8(status.errorText);
    }
    std::vector<std::string> column(const Statement& statement, const char* field)
    {
        Query query;
        EXPECT_TRUE(OpenQuery(query, statement.sql, statement.params)) << gbkToUtf8(statement.sql);
        std::vector<std::string> values;
        for (size_t i = 0; i < query.rowCount(); ++i)
            values.push_back(query.text(i, g(field)));
        return values;
    }

    testsupport::MocyInstance m_mocy;
    Database m_db;
};

TEST_F(CatalogueOnMocy, EveryKeyRunsOnTheSchema)
{
    std::string here = tavrin::LocalComputerName();
    exec("UQry_JZ_Insert", stationRow("10", here.c_str(), ""));
    exec("UQry_JZ_Insert", stationRow("02", here.c_str(), ""));
    exec("UQry_JZ_Insert", stationRow("03", "ELSEWHERE", ""));
    exec("UQry_Dcj_Insert", terminalRow("012", "10", "", ""));
    exec("UQry_Dcj_Insert", terminalRow("007", "10", "", ""));
    exec("UQry_Dcj_Insert", terminalRow("009", "02", "", ""));
    exec("UQry_Dcj_Insert", terminalRow("001", "03", "", ""));
    exec("UQry_Dcj_Insert", terminalRow("005", "99", "", ""));
    ASSERT_TRUE(m_db.execute(g("Insert Into 台类别 (编号, 名称) Values (:编号, :名称)"),
                        {{g("编号"), std::string("1")}, {g("名称"), g("大厅")}})
                    .ok());
    ASSERT_TRUE(m_db.execute(g("Insert Into 站地址 (编号, 站IP) Values ('03', '10.0.0.3')")).ok());

    // Numbers read as numbers: 02 before 10.
    EXPECT_EQ(column(SqlStatementByName(g("CX无线基站")), "编号"), (std::vector<std::string>{"02", "03", "10"}));
    EXPECT_EQ(column(SqlStatementByName(g("CX无线终端")), "编号"), (std::vector<std::string>{"009", "007", "012"}));
    EXPECT_EQ(column(SqlStatementByName(g("CX无线终端")), "基站编号"), (std::vector<std::string>{"02", "10", "10"}));
    auto served = column(SqlStatementByName(g("Exists无线基站")), "编号");
    std::sort(served.begin(), served.end());
    EXPECT_EQ(served, (std::vector<std::string>{"02", "10"}));
    EXPECT_EQ(column(SqlStatementByName(g("All台类别")), "名称"), std::vector<std::string>{g("大厅")});
    EXPECT_EQ(column(SqlStatementByName(g("SendMsg站IP"), "03"), "站IP"), std::vector<std::string>{"10.0.0.3"});
    EXPECT_TRUE(column(SqlStatementByName(g("SendMsg站IP"), "04"), "站IP").empty());
    EXPECT_EQ(column({"Select 1", {}}, "1"), std::vector<std::string>{"1"});

    exec("Delete无线终端", {});
    EXPECT_EQ(column({g("Select 编号 From 无线终端 Order By 编号"), {}}, "编号"),
        (std::vector<std::string>{"001", "007", "009", "012"}));

    exec("UQry_JZ_Modify", stationRow("04", "ELSEWHERE", "03"));
    exec("UQry_Dcj_Modify", terminalRow("002", "04", "001", "03"));
    exec("UQry_Dcj_Delete", terminalRow("", "", "002", "04"));
    exec("UQry_JZ_Delete", stationRow("", "", "04"));
    EXPECT_EQ(column(SqlStatementByName(g("CX无线基站")), "编号"), (std::vector<std::string>{"02", "10"}));
    EXPECT_EQ(column({g("Select 编号 From 无线终端 Order By 编号"), {}}, "编号"),
        (std::vector<std::string>{"007", "009", "012"}));
}

TEST_F(CatalogueOnMocy, OldValuesPickOnlyTheEditedRow)
{
    exec("UQry_JZ_Insert", stationRow("01", "A", ""));
    exec("UQry_JZ_Insert", stationRow("02", "B", ""));
    exec("UQry_Dcj_Insert", terminalRow("007", "01", "", ""));
    exec("UQry_Dcj_Insert", terminalRow("007", "02", "", ""));
    exec("UQry_Dcj_Insert", terminalRow("008", "01", "", ""));

    // Terminal 007 of station 01 becomes 017: 007 of station 02 and 008 stay.
    exec("UQry_Dcj_Modify", terminalRow("017", "01", "007", "01"));
    EXPECT_EQ(column({g("Select 基站编号 || '/' || 编号 As k From 无线终端 Order By k"), {}}, "k"),
        (std::vector<std::string>{"01/008", "01/017", "02/007"}));
    // Station 01 renumbered 05: station 02 keeps its row.
    exec("UQry_JZ_Modify", stationRow("05", "A", "01"));
    EXPECT_EQ(column({g("Select 编号 || 计算机 As k From 无线基站 Order By k"), {}}, "k"),
        (std::vector<std::string>{"02B", "05A"}));
    exec("UQry_Dcj_Delete", terminalRow("", "", "007", "02"));
    EXPECT_EQ(column({g("Select 基站编号 || '/' || 编号 As k From 无线终端 Order By k"), {}}, "k"),
        (std::vector<std::string>{"01/008", "01/017"}));
}

TEST_F(CatalogueOnMocy, AComputerNameWithAQuoteIsAValueLikeAnyOther)
{
    exec("UQry_JZ_Insert", stationRow("01", "O'NEIL", ""));
    exec("UQry_JZ_Insert", stationRow("02", "ONEIL", ""));
    exec("UQry_Dcj_Insert", terminalRow("003", "01", "", ""));
    exec("UQry_Dcj_Insert", terminalRow("004", "02", "", ""));
    // Computer names compare without regard to case and trailing blanks.
    for (const char* name : {"O'NEIL", "o'neil", "O'Neil  "}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(column({SqlByName(g("Exists无线基站")), {{g("计算机"), std::string(name)}}}, "编号"),
            std::vector<std::string>{"01"});
        EXPECT_EQ(column({SqlByName(g("CX无线终端")), {{g("计算机"), std::string(name)}}}, "编号"),
            std::vector<std::string>{"003"});
    }
    EXPECT_TRUE(column({SqlByName(g("Exists无线基站")), {{g("计算机"), std::string("O' OR '1'='1")}}}, "编号").empty());
    exec("UQry_JZ_Modify", stationRow("01", "D'ARCY", "01"));
    EXPECT_EQ(column({g("Select 计算机 From 无线基站 Order By 编号"), {}}, "计算机"),
        (std::vector<std::string>{"D'ARCY", "ONEIL"}));
}

} // namespace
