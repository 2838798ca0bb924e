// The PostgreSQL form of the programs' statements and schemas: tables of SQLite text
// and the exact text it becomes, the texts that must be refused, every statement the
// programs write, and - on a PostgreSQL 15 server the test starts itself - that the
// translated schema and statements run and compare as SQLite's did.

#include "platform/dbserver/postgres/PgDialect.h"

#include "tests/support/TempFolder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform::dbserver::postgres;

struct Translation {
    const char* rule;
    const char* sqlite;
    const char* postgres;
    int parameters;
};

const Translation kTranslations[] = {
    {"placeholders are numbered in order", "SELECT a FROM t WHERE b = ? AND c = ?",
        "SELECT a FROM t WHERE b = $1 AND c = $2", 2},
    {"?NNN keeps its number and ? continues after the highest", "SELECT ?2, ?, ?1", "SELECT $2, $3, $1", 3},
    {"a ? inside a literal, a quoted name or a comment is no placeholder",
        "SELECT 'a?b', \"c?\" FROM t -- where x = ?\nWHERE y = ? /* and z = ? */",
        "SELECT 'a?b', \"c?\" FROM t  \nWHERE y = $1  ", 1},
    {"a doubled quote stays inside its literal, -- inside a literal is no comment",
        "SELECT 'it''s -- ? LIKE' FROM t WHERE a = ?", "SELECT 'it''s -- ? LIKE' FROM t WHERE a = $1", 1},
    {"quoted names of every kind become \"lower case\"", "SELECT \"Name\", [Other Name], `Back`, \"a\"\"b\" FROM \"T\"",
        "SELECT \"name\", \"other name\", \"back\", \"a\"\"b\" FROM \"t\"", 0},
    {"letters above ASCII in names are kept as they are", "SELECT 站IP FROM 站地址 WHERE 编号 = ?",
        "SELECT 站IP FROM 站地址 WHERE 编号 = $1", 1},
    {"LIKE ignores ASCII case, no escape character unless given", "SELECT a FROM t WHERE zwmc LIKE ? AND b = 1",
        "SELECT a FROM t WHERE (zwmc)::text COLLATE \"C\" ILIKE $1 ESCAPE '' AND b = 1", 1},
    {"LIKE keeps the escape character it is given (backslash, standard strings)",
        "SELECT a FROM t WHERE (zwmc LIKE ? ESCAPE '\\' OR cpbh = ?)",
        "SELECT a FROM t WHERE ((zwmc)::text COLLATE \"C\" ILIKE $1 ESCAPE '\\' OR cpbh = $2)", 2},
    {"NOT LIKE, a qualified column, a pattern joined with ||", "SELECT 1 FROM t l WHERE l.mc NOT LIKE '%' || ? || '%'",
        "SELECT 1 FROM t l WHERE (l.mc)::text COLLATE \"C\" NOT ILIKE '%' || $1 || '%' ESCAPE ''", 1},
    {"LIKE on a call and inside a string literal", "SELECT 'x LIKE y' WHERE upper(a) LIKE 'A%'",
        "SELECT 'x LIKE y' WHERE (upper(a))::text COLLATE \"C\" ILIKE 'A%' ESCAPE ''", 0},
    {"COLLATE CITRIM on an expression compares it blank-padded under citrim",
        "SELECT 1 FROM l WHERE substr(l.cydh, 16, 3) COLLATE CITRIM = ?",
        "SELECT 1 FROM l WHERE (substr(l.cydh, 16, 3))::bpchar COLLATE citrim = $1", 1},
    {"COLLATE BINARY is byte order", "SELECT 1 FROM t WHERE a = b COLLATE binary",
        "SELECT 1 FROM t WHERE a = b COLLATE \"C\"", 0},
    {"SQLite's IS between values is IS NOT DISTINCT FROM; IS NULL stays",
        "SELECT 1 WHERE a IS ? AND b IS NOT c AND d IS NULL AND e IS NOT NULL",
        "SELECT 1 WHERE a IS NOT DISTINCT FROM $1 AND b IS DISTINCT FROM c AND d IS NULL AND e IS NOT NULL", 1},
    {"ifnull is coalesce, max of several values is greatest, instr is strpos",
        "SELECT IfNull(Max(编号), 0) + 1, max(a, b), min(a, b, c), instr(a, 'x') FROM t",
        "SELECT coalesce(Max(编号), 0) + 1, greatest(a, b), least(a, b, c), strpos(a, 'x') FROM t", 0},
    {"CAST takes PostgreSQL's type of the same affinity",
        "SELECT CAST(a AS INTEGER), Cast(b as Numeric), CAST(c AS REAL), CAST(d AS decimal(12, 2)) FROM t",
        "SELECT CAST(a AS bigint), Cast(b as numeric), CAST(c AS double precision), CAST(d AS numeric(12,2)) FROM t",
        0},
    {"CAST to a text type of any width is text: SQLite neither pads nor cuts",
        "SELECT CAST(a AS char(2)), CAST(b AS varchar(3)), CAST(c AS TEXT) FROM t",
        "SELECT CAST(a AS text), CAST(b AS text), CAST(c AS text) FROM t", 0},
    {"ORDER BY puts NULLs first ascending and last descending, as SQLite does",
        "SELECT a FROM t ORDER BY a, b DESC, CASE WHEN c = ? THEN 0 ELSE 1 END LIMIT 2",
        "SELECT a FROM t ORDER BY a NULLS FIRST, b DESC NULLS LAST, CASE WHEN c = $1 THEN 0 ELSE 1 END NULLS FIRST "
        "LIMIT 2",
        1},
    {"ORDER BY inside a subquery ends at its parenthesis; explicit NULLS is kept",
        "SELECT * FROM (SELECT a FROM t ORDER BY a ASC) ORDER BY a NULLS LAST",
        "SELECT * FROM (SELECT a FROM t ORDER BY a ASC NULLS FIRST) AS sub1 ORDER BY a NULLS LAST", 0},
    {"a select in FROM or JOIN without a name gets one of its own; a named one keeps its name",
        "SELECT group_concat(c, ',') FROM (SELECT c FROM t) JOIN (VALUES (1)) LEFT JOIN (SELECT 2 d) AS x ON 1 "
        "JOIN (SELECT 3) y ON 1, (SELECT 4) WHERE c IN (SELECT c FROM (WITH w AS (SELECT 5) SELECT * FROM w))",
        "SELECT string_agg(c, ',') FROM (SELECT c FROM t) AS sub1 JOIN (VALUES (1)) AS sub2 LEFT JOIN (SELECT 2 d) AS "
        "x ON 1 JOIN (SELECT 3) y ON 1, (SELECT 4) WHERE c IN (SELECT c FROM (WITH w AS (SELECT 5) SELECT * FROM w) AS "
        "sub3)",
        0},
    {"WITH RECURSIVE is the same; printf of text, %d, %0Nd and %s is the values as text joined with ||",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?), m (j) AS (SELECT 2) "
        "INSERT INTO t (a, b) SELECT printf('%05d', i), printf('No. %d: %s''s', i + ?, ?) FROM n",
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $1), m (j) AS (SELECT 2) "
        "INSERT INTO t (a, b) SELECT (lpad(coalesce((i)::text, '0'), greatest(5, length(coalesce((i)::text, '0'))), "
        "'0')), ('No. ' || coalesce((i + $2)::text, '0') || ': ' || coalesce(($3)::text, '') || '''s') FROM n",
        3},
    {"blobs are bytea, hexadecimal numbers decimal, == is =", "SELECT X'0aFF', 0x10, 0xFFFFFFFFFFFFFFFF WHERE a == 1",
        "SELECT '\\x0aff'::bytea, 16, (-1) WHERE a = 1", 0},
    {"INSERT OR IGNORE does nothing on a conflict",
        "INSERT OR IGNORE INTO sysdatabases (name, filename, logfile, identifier) VALUES (?, ?, '', '');",
        "INSERT INTO sysdatabases (name, filename, logfile, identifier) VALUES ($1, $2, '', '') ON CONFLICT DO "
        "NOTHING;",
        2},
    {"an upsert is PostgreSQL's own",
        "INSERT INTO syslogins (name, password) VALUES (?, ?) "
        "ON CONFLICT (name) DO UPDATE SET password = excluded.password",
        "INSERT INTO syslogins (name, password) VALUES ($1, $2) ON CONFLICT (name) DO UPDATE SET password = "
        "excluded.password",
        2},
    {"BEGIN IMMEDIATE is BEGIN, END is COMMIT", "begin immediate transaction;", "BEGIN", 0},
    {"END TRANSACTION", "END TRANSACTION", "COMMIT", 0},
    {"a CREATE TABLE goes through the schema translation", "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT)",
        "CREATE TABLE t (\n    a bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,\n    b text COLLATE \"C\"\n)", 0},
};

void PrintTo(const Translation& c, std::ostream* out) { *out << c.rule; }

// A case's name for CTest: the words of its rule.
std::string ruleName(const testing::TestParamInfo<Translation>& info)
{
    std::string name = std::to_string(info.index) + "_";
    for (const char* c = info.param.rule; *c && name.size() < 60; ++c) {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (letter)
            name += *c;
        else if (name.back() != '_')
            name += '_';
    }
    while (name.back() == '_')
        name.pop_back();
    return name;
}

class TranslationTest : public testing::TestWithParam<Translation> { };

TEST_P(TranslationTest, GivesPostgresText)
{
    const Translation& c = GetParam();
    std::string error;
    auto out = translateStatement(c.sqlite, error);
    ASSERT_TRUE(out) << c.rule << ": " << error;
    EXPECT_EQ(out->text, c.postgres) << c.rule;
    EXPECT_EQ(out->parameterCount, c.parameters) << c.rule;
}

INSTANTIATE_TEST_SUITE_P(Rules, TranslationTest, testing::ValuesIn(kTranslations), ruleName);

struct Refusal {
    const char* sqlite;
    const char* errorNames; // a fragment the error text must hold
};

const Refusal kRefusals[] = {
    {"SELECT a FROM t WHERE b = :name", "Named parameter :name"},
    {"SELECT a FROM t WHERE b = @p", "Named parameter @p"},
    {"SELECT 'open", "Unterminated string literal"},
    {"SELECT \"open", "Unterminated quoted name"},
    {"SELECT a /* open", "Unterminated comment"},
    {"SELECT X'ABC'", "Malformed blob"},
    {"SELECT 1; SELECT 2", "one statement"},
    {"", "empty"},
    {"PRAGMA journal_mode=WAL", "PRAGMA"},
    {"ATTACH 'x' AS y", "ATTACH"},
    {"REPLACE INTO t VALUES (1)", "REPLACE"},
    {"INSERT OR REPLACE INTO t VALUES (1)", "INSERT OR REPLACE"},
    {"UPDATE OR IGNORE t SET a = 1", "UPDATE OR"},
    {"SELECT datetime('now')", "datetime()"},
    {"SELECT strftime('%Y', 'now')", "strftime()"},
    {"SELECT group_concat(a) FROM t", "group_concat()"},
    {"SELECT substr(a, -3) FROM t", "substr()"},
    {"SELECT printf('%5d', a) FROM t", "printf()"},
    {"SELECT printf('%x', a) FROM t", "printf()"},
    {"SELECT printf('%.2f', a) FROM t", "printf()"},
    {"SELECT printf('%05s', a) FROM t", "printf()"},
    {"SELECT printf(?, a) FROM t", "printf()"},
    {"SELECT printf('%d %d', a) FROM t", "printf()"},
    {"SELECT printf('%d', a, b) FROM t", "printf()"},
    {"SELECT printf('100%') FROM t", "printf()"},
    {"SELECT a FROM t WHERE a GLOB 'x*'", "GLOB"},
    {"SELECT a FROM t WHERE a || b LIKE 'x%'", "left side of LIKE"},
    {"SELECT a FROM t WHERE a LIKE b + 1", "pattern of LIKE"},
    {"SELECT a FROM t WHERE a = b COLLATE NOCASE", "NOCASE"},
    {"SELECT a FROM t LIMIT 5, 10", "LIMIT offset, count"},
    {"SELECT count(*) FROM sqlite_master", "sqlite_master"},
    {"SELECT a FROM t INDEXED BY i", "INDEXED BY"},
};

TEST(PgDialect, RefusesWhatHasNoPostgresForm)
{
    for (const Refusal& c : kRefusals) {
        std::string error;
        EXPECT_FALSE(translateStatement(c.sqlite, error)) << c.sqlite;
        EXPECT_NE(error.find(c.errorNames), std::string::npos) << c.sqlite << " gave: " << error;
    }
}

const Translation kSchemaStatements[] = {
    {"char(n) COLLATE CITRIM is an unbounded bpchar (no padding, no length) under citrim; decimal is numeric",
        "CREATE TABLE cy_bmmc (ctbm char(2) COLLATE CITRIM NOT NULL, rs decimal(12,0), "
        "PRIMARY KEY (ctbm, bmbh)) WITHOUT ROWID",
        "CREATE TABLE cy_bmmc (\n    ctbm bpchar COLLATE citrim NOT NULL,\n    rs numeric(12,0),\n"
        "    PRIMARY KEY (ctbm, bmbh)\n)",
        0},
    {"INTEGER PRIMARY KEY [AUTOINCREMENT] is an identity; a literal default is kept",
        "CREATE TABLE IF NOT EXISTS m (编号 INTEGER PRIMARY KEY AUTOINCREMENT, f char(1) COLLATE CITRIM NOT NULL "
        "DEFAULT '0', n int DEFAULT -1)",
        "CREATE TABLE IF NOT EXISTS m (\n    编号 bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,\n"
        "    f bpchar COLLATE citrim NOT NULL DEFAULT '0',\n    n bigint DEFAULT -1\n)",
        0},
    {"text and varchar under CITRIM become bpchar (blank-insensitive); without a collation byte order",
        "CREATE TABLE s (name TEXT NOT NULL COLLATE CITRIM PRIMARY KEY, v nvarchar(20) COLLATE CITRIM, "
        "p varchar(128), d datetime, m money, b image, r real, t tinyint, x bit)",
        "CREATE TABLE s (\n    name bpchar NOT NULL COLLATE citrim PRIMARY KEY,\n    v bpchar COLLATE citrim,\n"
        "    p text COLLATE \"C\",\n    d text COLLATE \"C\",\n    m numeric(19,4),\n    b bytea,\n"
        "    r double precision,\n    t bigint,\n    x smallint\n)",
        0},
    {"a text type without CITRIM is text in byte order whatever its width: kept as written, no length checked",
        "CREATE TABLE r (ctbm char(2) NOT NULL, mc nchar(20), p varchar(10) COLLATE BINARY, q nvarchar(4), "
        "t text, c char, k CHARACTER ( 3 ) PRIMARY KEY)",
        "CREATE TABLE r (\n    ctbm text COLLATE \"C\" NOT NULL,\n    mc text COLLATE \"C\",\n"
        "    p text COLLATE \"C\",\n    q text COLLATE \"C\",\n    t text COLLATE \"C\",\n    c text COLLATE \"C\",\n"
        "    k text COLLATE \"C\" PRIMARY KEY\n)",
        0},
    {"an index on an expression under CITRIM indexes the blank-padded value the statements compare",
        "CREATE INDEX cy_cpxf_barcode ON cy_cpxf (substr(cydh, 16, 3) COLLATE CITRIM, xh COLLATE CITRIM DESC)",
        "CREATE INDEX cy_cpxf_barcode ON cy_cpxf (((substr(cydh, 16, 3))::bpchar) COLLATE citrim, xh COLLATE citrim "
        "desc)",
        0},
    {"a unique index with a condition and a quoted name",
        "CREATE UNIQUE INDEX IF NOT EXISTS [I] ON t (a) WHERE b = 'x'",
        "CREATE UNIQUE INDEX IF NOT EXISTS \"i\" ON t (a) WHERE b = 'x'", 0},
    {"a view's select is translated", "CREATE VIEW v AS SELECT ifnull(a, '') FROM t ORDER BY a",
        "CREATE VIEW v AS SELECT coalesce(a, '') FROM t ORDER BY a NULLS FIRST", 0},
};

class SchemaTest : public testing::TestWithParam<Translation> { };

TEST_P(SchemaTest, GivesPostgresDdl)
{
    const Translation& c = GetParam();
    std::string error;
    auto out = schemaStatement(c.sqlite, error);
    ASSERT_TRUE(out) << c.rule << ": " << error;
    EXPECT_EQ(*out, c.postgres) << c.rule;
}

INSTANTIATE_TEST_SUITE_P(Rules, SchemaTest, testing::ValuesIn(kSchemaStatements), ruleName);

TEST(PgDialect, RefusesSchemaWithoutPostgresForm)
{
    const Refusal refusals[] = {
        {"CREATE TABLE t (a)", "no type"},
        {"CREATE TABLE t (a int COLLATE CITRIM)", "COLLATE CITRIM on a column of type int"},
        {"CREATE TABLE t (a text COLLATE NOCASE)", "NOCASE"},
        {"CREATE TABLE t (a int REFERENCES u (b))", "REFERENCES"},
        {"CREATE TABLE t (a text DEFAULT CURRENT_TIMESTAMP)", "CURRENT_TIMESTAMP"},
        {"CREATE TABLE t (a text PRIMARY KEY AUTOINCREMENT)", "AUTOINCREMENT"},
        {"CREATE TABLE t (a geometry)", "geometry"},
        {"CREATE TABLE t AS SELECT 1", "AS"},
        {"CREATE TRIGGER g AFTER INSERT ON t BEGIN SELECT 1; END", "TRIGGER"},
        {"CREATE VIRTUAL TABLE f USING fts5(a)", "VIRTUAL"},
        {"CREATE INDEX i ON t (a COLLATE RTRIM)", "RTRIM"},
        {"CREATE TABLE t (a text DEFAULT ?)", "DEFAULT ?"},
    };
    for (const Refusal& c : refusals) {
        std::string error;
        EXPECT_FALSE(schemaStatement(c.sqlite, error)) << c.sqlite;
        EXPECT_NE(error.find(c.errorNames), std::string::npos) << c.sqlite << " gave: " << error;
    }
}

std::string sourceFile(const std::string& path)
{
    return testsupport::readFile(std::string(FOH_SOURCE_DIR) + "/" + path);
}

TEST(PgDialect, TranslatesTheShippedSchemas)
{
    for (auto [path, statements] :
        {std::pair{"dish-serving/schema/sydat.sql", 11u}, {"terminal-manager/schema/mocy.sql", 6u}}) {
        std::string error;
        auto script = schemaScript(sourceFile(path), error);
        ASSERT_TRUE(script) << path << ": " << error;
        EXPECT_EQ(script->size(), statements) << path;
        for (const std::string& statement : *script)
            EXPECT_EQ(statement.find("CITRIM"), std::string::npos) << statement;
    }
}

TEST(PgDialect, ScriptNamesTheStatementItRefuses)
{
    std::string error;
    EXPECT_FALSE(schemaScript("CREATE TABLE a (x int);\n-- second\nCREATE TABLE b (y);", error));
    EXPECT_NE(error.find("Statement 2 of the script (CREATE TABLE b"), std::string::npos) << error;
}

// Every statement the programs hand to a connection, as they reach it (named
// arguments already made `?`): which program, which database it runs on.
struct ProgramStatement {
    const char* database; // "sydat", "mocy" or "master"
    const char* sql;
};

const ProgramStatement kProgramStatements[] = {
    // quillet: the pass screens (dish-serving/pass)
    {"sydat", "SELECT dmz FROM xt_jbcs WHERE dmlb = '系统' AND dmbh = 'XT_SPSJ'"},
    {"sydat", "SELECT yhbh, yhxm FROM xt_yhzl WHERE yhmm = ? AND yhbh <> '' ORDER BY yhbh"},
    {"sydat", "SELECT cydh FROM cy_ctxf WHERE ctbm = ? AND th = ? AND jzbz = '0' ORDER BY cydh"},
    {"sydat", "SELECT dmz FROM xt_jbcs WHERE dmlb = '系统' AND dmbh = 'XT_CCSL'"},
    {"sydat", "SELECT DISTINCT bm, mc FROM xt_dmb WHERE xm = '区位名称' ORDER BY bm"},
    {"sydat", "SELECT mc FROM xt_dmb WHERE xm = ? AND bm = ? ORDER BY lb"},
    {"sydat", "SELECT DISTINCT lbbh, lbmc FROM cy_cplb ORDER BY lbbh"},
    {"sydat",
        "SELECT cpbm, cpbh, ctbm, dwbh, lbbm, bmbh, zwmc, ywmc, kcsl, cbdj, xsdj, xsdj1, xsdj2, xsdj3, zkl, fwf, "
        "xfe, ylcf FROM cy_cpzl WHERE gqbz = '1' AND ctbm = ? ORDER BY cpbm"},
    {"sydat",
        "SELECT cpbm, cpbh, ctbm, dwbh, lbbm, bmbh, zwmc, ywmc, kcsl, cbdj, xsdj, xsdj1, xsdj2, xsdj3, zkl, fwf, "
        "xfe, ylcf FROM cy_cpzl WHERE ctbm = ? AND lbbm = ? AND (zwmc LIKE ? ESCAPE '\\' OR cpbh = ?) ORDER BY "
        "cpbm"},
    {"sydat",
        "SELECT bmbh, cpbm, cpbh, zwmc, xsdj FROM cy_cpzl WHERE ctbm = ? AND (cpbm = ? OR cpbh = ? OR zwmc LIKE "
        "? ESCAPE '\\' OR pyzf LIKE ? ESCAPE '\\' OR wbzf LIKE ? ESCAPE '\\') ORDER BY CASE WHEN cpbm = ? THEN 0 "
        "WHEN cpbh = ? THEN 1 ELSE 2 END, cpbm"},
    {"sydat", "UPDATE cy_cpzl SET gqbz = ? WHERE ctbm = ? AND cpbm = ?"},
    {"sydat",
        "SELECT ctbm, th, fh, mc, lb, bfbm, xsbz, zt00, zdxf, dqxf, ysje, ydrq, ydsj, ddrq, ddsj, ddbz, yddw, "
        "lxdh, lxr, fwy, cpfs, psfs, czrq, czsj, czy, bz FROM cy_bfmc WHERE ctbm = ? AND xsbz = ? AND zt00 = ? "
        "ORDER BY ctbm, th"},
    {"sydat",
        "SELECT l.cydh, l.xh, l.cpbm, l.zwmc, CASE WHEN h.jzbz IN ('0', '6') THEN 1 ELSE 0 END AS open_order "
        "FROM cy_cpxf l LEFT JOIN cy_ctxf h ON h.cydh = l.cydh WHERE substr(l.cydh, 16, 3) COLLATE CITRIM = ? AND "
        "substr(l.xh, 2, 2) COLLATE CITRIM = ? AND substr(l.cpbm, 3, 5) COLLATE CITRIM = ? AND l.zzbz = '0' "
        "ORDER BY open_order DESC LIMIT 2"},
    {"sydat", "UPDATE cy_cpxf SET zzbz = '1', chsj = '' WHERE cydh = ? AND xh = ? AND cpbm = ? AND zzbz = '0'"},
    {"sydat", "UPDATE cy_cpxf SET zzbz = '0', chsj = '' WHERE cydh = ? AND xh = ? AND cpbm = ? AND zzbz = '1'"},
    {"sydat", "SELECT ctbm, th, fh, mc FROM cy_bfmc ORDER BY ctbm, th"},
    {"sydat",
        "SELECT l.cydh, l.cpbm, l.xh, l.zwmc, l.zzbz, o.bz FROM cy_cpxf l JOIN cy_ctxf o ON o.cydh = l.cydh "
        "WHERE (o.jzbz = '0' OR o.jzbz = '6') AND EXISTS (SELECT 1 FROM cy_cpzl d WHERE d.cpbm = l.cpbm AND "
        "(d.dymc = '1' OR d.dymc = '' OR d.dymc IS NULL)) ORDER BY l.cydh, l.xh, l.cpbm"},
    {"sydat", "SELECT cydh, cpbm, xh, zwmc FROM cy_cpxf WHERE cydh = ? ORDER BY cydh, xh, cpbm"},
    {"sydat", "SELECT cydh, th, ctbm FROM cy_ctxf WHERE jzbz = '0' OR jzbz = '6' ORDER BY cydh"},
    {"sydat", "SELECT cpbm, ctbm, zwmc FROM cy_cpzl WHERE gqbz = '1' ORDER BY ctbm, cpbm"},
    {"sydat", "SELECT ctbm, bmbh, bmbm, bmmc FROM cy_bmmc ORDER BY ctbm, bmbh, bmbm"},
    {"sydat", "SELECT cpbm, ctbm, zwmc FROM cy_cpzl ORDER BY ctbm, cpbm"},
    {"sydat", "SELECT lb, xm, bm, mc FROM xt_dmb WHERE xm = '打印设备' ORDER BY lb, xm, bm"},
    // quillet's start and ormsby: the catalogue on "Master"
    {"master", "SELECT COUNT ( *) FROM sysdatabases WHERE name = ?"},
    {"master", "SELECT DISTINCT name, filename FROM sysdatabases"},
    {"master", "SELECT COUNT(*) FROM sysdatabases WHERE name = ?"},
    // tavrin (terminal-manager/db, mail)
    {"mocy", "Select * from  无线基站 Order By Cast(编号 as Numeric)"},
    {"mocy",
        "Select 无线终端.* From 无线终端, 无线基站 Where 无线终端.基站编号 = 无线基站.编号 And 无线基站.计算机 = ? "
        "Order By Cast(无线基站.编号 as Numeric), Cast(无线终端.编号 as Numeric)"},
    {"mocy", "Delete From 无线终端 Where Not 基站编号 In (Select 编号 From 无线基站)"},
    {"mocy", "Select 编号 From 无线基站 Where 计算机 = ?"},
    {"mocy", "Select 编号,名称 From 台类别"},
    {"mocy", "Select 站IP From 站地址 Where 编号 = ?"},
    {"mocy", "delete from 无线基站 where  编号 = ?"},
    {"mocy", "insert into 无线基站 (编号, 名称, 状态, 计算机 ,串口) values (?, ?, ?, ?, ?)"},
    {"mocy", "update 无线基站 set 编号 = ?, 名称 = ?, 状态 = ?, 计算机 = ?, 串口 = ? where 编号 = ?"},
    {"mocy", " delete from 无线终端 Where 编号 = ? and 基站编号 = ?"},
    {"mocy", "Insert into 无线终端 (编号, 可用状态, 出厂号, 基站编号) values (?, ?, ?, ?)"},
    {"mocy", "Update 无线终端 set  编号 = ?, 可用状态 = ?, 出厂号 = ?, 基站编号 = ? where 编号 = ? and 基站编号 = ?"},
    {"mocy", "Select 1"},
    {"mocy", "Select 名字, 工号, 密码 From 雇员 Where 工号 = ?"},
    {"mocy", "Update 雇员 Set 密码 = ? Where 工号 = ?"},
    {"mocy",
        "Insert Into 短信信箱 (编号, 发送机编号, 接受机编号, 内容) Select IfNull(Max(编号), 0) + 1, ?, ?, ? From "
        "短信信箱"},
    {"mocy",
        "Select 计算机 From 无线基站 Where 状态 = '1' And 编号 In (Select 基站编号 From 无线终端 Where 可用状态 = "
        "'1' And 编号 = ?)"},
    {"mocy", "Select 编号, 发送机编号, 接受机编号, 内容 From 短信信箱 Where 是否已发送 = ?"},
    {"mocy", "Delete From 短信信箱 Where 编号 = ?"},
    {"mocy", "Delete From 短信信箱 Where 是否已发送 = ?"},
};

int placeholders(const char* sql)
{
    int count = 0;
    for (const char* c = sql; *c; ++c)
        count += *c == '?';
    return count;
}

TEST(PgDialect, TranslatesEveryStatementTheProgramsWrite)
{
    for (const ProgramStatement& statement : kProgramStatements) {
        std::string error;
        auto out = translateStatement(statement.sql, error);
        ASSERT_TRUE(out) << statement.sql << ": " << error;
        EXPECT_EQ(out->parameterCount, placeholders(statement.sql)) << statement.sql;
        EXPECT_EQ(out->text.find('?'), std::string::npos) << out->text;
    }
}

// ---------------------------------------------------------------------------
// The same on a real server: PostgreSQL 15, initdb into a folder of the test's own,
// listening on 127.0.0.4 and a port of its own, stopped by its PID.

const std::string kPostgresBin = "/usr/lib/postgresql/15/bin";

std::string quoteShell(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.4", &address.sin_addr);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

class PostgresServer {
public:
    PostgresServer()
        : m_folder("foh-pg-dialect", "/tmp")
    {
        if (!std::filesystem::exists(kPostgresBin + "/postgres"))
            return;
        m_data = m_folder / "data";
        std::filesystem::create_directory(m_data);
        if (::geteuid() == 0) {
            const passwd* account = ::getpwnam("postgres");
            if (!account)
                return;
            ::chown(m_folder.path().c_str(), account->pw_uid, account->pw_gid);
            ::chown(m_data.c_str(), account->pw_uid, account->pw_gid);
            m_asAccount = "runuser -u postgres -- ";
        }
        m_port = freePort();
        const std::string options
            = "-c listen_addresses=127.0.0.4 -c port=" + std::to_string(m_port) + " -c unix_socket_directories=''";
        m_running = run(kPostgresBin + "/initdb -D " + m_data + " -U postgres --auth=trust -E UTF8 --locale=C") == 0
            && run(kPostgresBin + "/pg_ctl -D " + m_data + " -w -t 60 -l " + (m_folder / "log") + " -o "
                   + quoteShell(options) + " start")
                == 0;
        if (m_running)
            m_pid = std::stoi(testsupport::readFile(m_data + "/postmaster.pid"));
    }
    ~PostgresServer()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGINT); // fast shutdown
        for (int i = 0; i < 600 && ::kill(m_pid, 0) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    bool running() const { return m_running; }

    // Runs `script` through psql on `database`; its output (errors included) and exit code.
    std::string psql(const std::string& database, const std::string& script, int& exitCode)
    {
        const std::string input = m_folder / "input.sql";
        testsupport::writeFile(input, script);
        const std::string command = m_asAccount + kPostgresBin + "/psql -X -q -At -v ON_ERROR_STOP=1 -h 127.0.0.4 -p "
            + std::to_string(m_port) + " -U postgres -d " + database + " < " + input + " 2>&1";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        const int status = pipe ? ::pclose(pipe) : -1;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return output;
    }

private:
    int run(const std::string& command) { return std::system((m_asAccount + command + " > /dev/null 2>&1").c_str()); }

    testsupport::TempFolder m_folder;
    std::string m_data;
    std::string m_asAccount;
    int m_port = 0;
    int m_pid = 0;
    bool m_running = false;
};

class PgServerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_server = new PostgresServer;
        if (!s_server->running())
            return;
        for (auto [database, schema] : {std::pair{"sydat", "dish-serving/schema/sydat.sql"},
                 {"mocy", "terminal-manager/schema/mocy.sql"}, {"master", ""}}) {
            int code = 0;
            s_server->psql("postgres", std::string("CREATE DATABASE ") + database + ";", code);
            std::string script;
            for (const std::string& statement : collationStatements())
                script += statement + ";\n";
            std::string error;
            auto translated = *schema ? schemaScript(sourceFile(schema), error)
                                      : schemaScript("CREATE TABLE sysdatabases (name TEXT NOT NULL COLLATE CITRIM "
                                                     "PRIMARY KEY, filename TEXT NOT NULL COLLATE CITRIM UNIQUE, "
                                                     "logfile TEXT, identifier TEXT)",
                                          error);
            for (const std::string& statement : translated.value_or(std::vector<std::string>{}))
                script += statement + ";\n";
            s_schemaOutput += database + std::string(": ") + s_server->psql(database, script, code);
            s_schemaLoaded = s_schemaLoaded && translated && code == 0;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        // A server that cannot start fails the test: make check installs postgresql.
        ASSERT_TRUE(s_server->running()) << "the test's PostgreSQL server did not start";
        ASSERT_TRUE(s_schemaLoaded) << s_schemaOutput;
    }

    static std::string translated(const char* sql)
    {
        std::string error;
        auto out = translateStatement(sql, error);
        EXPECT_TRUE(out) << sql << ": " << error;
        return out ? out->text : std::string();
    }

    static std::string run(const std::string& database, const std::string& script)
    {
        int code = 0;
        std::string output = s_server->psql(database, script, code);
        EXPECT_EQ(code, 0) << output;
        return output;
    }

    static PostgresServer* s_server;
    static bool s_schemaLoaded;
    static std::string s_schemaOutput;
};

PostgresServer* PgServerTest::s_server = nullptr;
bool PgServerTest::s_schemaLoaded = true;
std::string PgServerTest::s_schemaOutput;

TEST_F(PgServerTest, EveryProgramStatementIsValidOnTheServer)
{
    for (const ProgramStatement& statement : kProgramStatements) {
        int code = 0;
        const std::string output
            = s_server->psql(statement.database, "PREPARE s AS " + translated(statement.sql) + ";\n", code);
        EXPECT_EQ(code, 0) << statement.sql << "\n -> " << translated(statement.sql) << "\n" << output;
    }
}

// The pass's barcode look-up: the pieces of the key ignore ASCII case and trailing
// blanks as CITRIM does, and the look-up runs on the barcode index.
TEST_F(PgServerTest, BarcodeLookupComparesAsCitrimOnItsIndex)
{
    const char* lookup = "SELECT l.cydh, l.xh, l.cpbm, l.zwmc, CASE WHEN h.jzbz IN ('0', '6') THEN 1 ELSE 0 END AS "
                         "open_order FROM cy_cpxf l LEFT JOIN cy_ctxf h ON h.cydh = l.cydh WHERE substr(l.cydh, 16, 3) "
                         "COLLATE CITRIM = ? AND substr(l.xh, 2, 2) COLLATE CITRIM = ? AND substr(l.cpbm, 3, 5) "
                         "COLLATE CITRIM = ? AND l.zzbz = '0' ORDER BY open_order DESC LIMIT 2";
    const std::string output = run("sydat",
        "BEGIN;\n"
        "INSERT INTO cy_ctxf (cydh, jzbz) VALUES ('202401010000001AB', '0');\n"
        "INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, zzbz) VALUES ('202401010000001AB', '00ABCDE', '012', 'dish', '0'),"
        " ('202401010000001XY', '00ABCDE', '012', 'other', '0');\n"
        "PREPARE q AS "
            + translated(lookup)
            + ";\n"
              "EXECUTE q('ab', '12', 'abcde');\n"
              "EXECUTE q('AB ', '12  ', 'ABCDE');\n"
              "EXECUTE q('ABX', '12', 'ABCDE');\n"
              "SET enable_seqscan = off;\n"
              "EXPLAIN (COSTS OFF) EXECUTE q('ab', '12', 'abcde');\n"
              "ROLLBACK;\n");
    // Values come back as they were written, without padding to the declared width.
    const std::string row = "202401010000001AB|012|00ABCDE|dish|1\n";
    EXPECT_EQ(output.substr(0, 2 * row.size()), row + row) << output;
    EXPECT_EQ(output.find("XY"), std::string::npos) << output;
    EXPECT_NE(output.find("cy_cpxf_barcode"), std::string::npos) << output;
}

// A text column keeps what was written, trailing blanks included, whatever its
// declared width, and compares byte by byte; a CITRIM one still finds it without
// regard to case and trailing blanks. printf and a recursive WITH make the rows, a nameless select in FROM counts them.
TEST_F(PgServerTest, TextIsKeptAsWrittenWithoutItsWidth)
{
    std::string error;
    auto table = schemaStatement("CREATE TEMP TABLE r (a char(2) NOT NULL, b char(2) COLLATE CITRIM)", error);
    ASSERT_TRUE(table) << error;
    const std::string output = run("sydat",
        *table + ";\n"
            + translated("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) INSERT INTO r "
                         "SELECT printf('%03d ', i), printf('B%d%s', i, ' ') FROM n")
            + ";\n"
              "INSERT INTO r VALUES ('abcdef', 'xyz  ');\n"
            + translated("SELECT a, b, count(*) FROM r WHERE b = 'b2' OR b = 'XYZ' GROUP BY a, b ORDER BY a") + ";\n"
            + translated("SELECT count(*) FROM (SELECT a FROM r WHERE a IN ('001 ', '002'))") + ";\n");
    EXPECT_EQ(output, "002 |B2 |1\nabcdef|xyz  |1\n1\n") << output;
}

// LIKE ignores ASCII case only, takes _ and % as SQLite does, the backslash only when
// named the escape; key columns compare without regard to case and trailing blanks;
// NULLs sort first; INSERT OR IGNORE skips a duplicate key.
TEST_F(PgServerTest, StatementsBehaveAsInSqlite)
{
    std::string script = "BEGIN;\n"
                         "INSERT INTO cy_cpzl (cpbm, ctbm, zwmc, pyzf) VALUES ('A1', '01', 'Fish 50%', 'yu'),"
                         " ('a2', '01', 'fish_soup', NULL), ('B3', '01', 'Ärger', 'zz');\n";
    const char* statements[] = {
        "SELECT cpbm FROM cy_cpzl WHERE zwmc LIKE 'FISH%' ORDER BY cpbm",
        "SELECT cpbm FROM cy_cpzl WHERE zwmc LIKE ? ESCAPE '\\' ORDER BY cpbm",
        "SELECT cpbm FROM cy_cpzl WHERE zwmc LIKE 'fish\\_%' ORDER BY cpbm",
        "SELECT cpbm FROM cy_cpzl WHERE zwmc LIKE 'ä%'",
        "SELECT cpbm FROM cy_cpzl WHERE cpbm = ? AND ctbm = '01  '",
        "SELECT cpbm FROM cy_cpzl ORDER BY pyzf, cpbm",
        "SELECT count(*) FROM cy_cpzl WHERE pyzf IS ?",
    };
    const char* arguments[] = {"", "('%50\\%')", "", "", "('A2 ')", "", "('YU')"};
    for (std::size_t i = 0; i < std::size(statements); ++i) {
        script += "PREPARE p" + std::to_string(i) + " AS " + translated(statements[i]) + ";\n";
        script += "EXECUTE p" + std::to_string(i) + arguments[i] + ";\nSELECT '--';\n";
    }
    script += "ROLLBACK;\n";
    // Values come back as written; the rows are compared without trailing blanks.
    std::string output = run("sydat", script);
    for (std::size_t blank; (blank = output.find(" \n")) != std::string::npos;)
        output.erase(blank, 1);
    EXPECT_EQ(output,
        "A1\na2\n--\n" // LIKE 'FISH%' ignores case
        "A1\n--\n" // % escaped by \ when the statement names it
        "--\n" // without ESCAPE a backslash is an ordinary character
        "--\n" // ASCII case only: ä is not Ä
        "a2\n--\n" // char key: case and trailing blanks ignored
        "a2\nA1\nB3\n--\n" // NULL sorts first
        "1\n--\n") // IS compares two values under the column's collation, as =
        << output;
    const std::string master = run("master",
        translated("INSERT OR IGNORE INTO sysdatabases (name, filename) VALUES ('sydat', 'a.db')") + ";\n"
            + translated("INSERT OR IGNORE INTO sysdatabases (name, filename) VALUES ('SYDAT  ', 'b.db')") + ";\n"
            + "PREPARE n AS " + translated("SELECT name, filename FROM sysdatabases WHERE name = ?")
            + ";\nEXECUTE n('Sydat');\n");
    EXPECT_EQ(master, "sydat|a.db\n") << master;
}

} // namespace
