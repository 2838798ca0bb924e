// The statement tool: a script cut into statements as SQLite ends them, run through the
// server (its collation, its transaction), rows printed as tab-separated lines, and every
// failure a clear text, a non-zero status and no change.

#include "platform/dbserver/Script.h"
#include "platform/text/Gbk.h"
#include "tests/platform/dbserver/DbServerFixture.h"
#include "tests/support/ToolRun.h"

#include <sstream>
#include <vector>

namespace {

using namespace dbserver_test;

using testsupport::ToolRun;

class DbServerSql : public DbServerFixture {
protected:
    void SetUp() override
    {
        DbServerFixture::SetUp();
        makeDatabase("shop", "shop");
    }

    // Runs dbserver-sql with `input` as its standard input (from a file, so a tool that
    // ends before reading it cannot make the test write into a closed pipe).
    ToolRun run(std::vector<std::string> arguments, const std::string& input)
    {
        return testsupport::runTool(testsupport::serverTool("dbserver-sql"), std::move(arguments), input, m_dir);
    }
    // The rows of table t as "k=v" in key order.
    std::vector<std::string> rows()
    {
        // One connection for every look (each log-in checks a slow password hash).
        if (!m_reader)
            m_reader = connect("shop");
        ResultSet set;
        EXPECT_TRUE(m_reader->query("SELECT k, v FROM t ORDER BY k", {}, set).ok());
        std::vector<std::string> texts;
        for (const Row& row : set.rows())
            texts.push_back(toText(row[0]) + "=" + toText(row[1]));
        return texts;
    }
    ToolRun sql(const std::string& script, std::vector<std::string> options = {})
    {
        options.push_back(kInstance);
        options.push_back("shop");
        return run(options, std::string(kPassword) + "\n" + script);
    }
    void TearDown() override
    {
        m_reader.reset();
        DbServerFixture::TearDown();
    }

    std::unique_ptr<Connection> m_reader;
};

TEST(DbServerScript, CutsAScriptWhereSqliteEndsAStatement)
{
    struct Case {
        const char* rule;
        const char* script;
        std::vector<std::pair<std::string, std::size_t>> statements;
    };
    const std::vector<Case> cases = {
        {"one a line", "SELECT 1;\nSELECT 2;\n", {{"SELECT 1;", 1}, {"SELECT 2;", 2}}},
        {"two on one line", "SELECT 1; SELECT 2;", {{"SELECT 1;", 1}, {"SELECT 2;", 1}}},
        {"a ; inside a literal", "INSERT INTO t VALUES ('a;b', 1);", {{"INSERT INTO t VALUES ('a;b', 1);", 1}}},
        {"a ; inside a quoted name", "SELECT 1 AS \"x;y\";", {{"SELECT 1 AS \"x;y\";", 1}}},
        {"a ; inside a comment", "-- the first; and only\nSELECT 1;", {{"SELECT 1;", 2}}},
        {"a ; inside a block comment", "SELECT /* ; */ 1;", {{"SELECT /* ; */ 1;", 1}}},
        {"a trigger's body is one statement",
            "CREATE TRIGGER g AFTER INSERT ON t BEGIN UPDATE t SET v = 0; DELETE FROM t; END;\nSELECT 1;",
            {{"CREATE TRIGGER g AFTER INSERT ON t BEGIN UPDATE t SET v = 0; DELETE FROM t; END;", 1},
                {"SELECT 1;", 2}}},
        {"the last statement may go without ;", "SELECT 1;\n\nSELECT 2\n", {{"SELECT 1;", 1}, {"SELECT 2\n", 3}}},
        {"blank pieces and comments alone are left out", ";;\n-- nothing\n/* at all */\n", {}},
        {"CR LF line ends", "SELECT 1;\r\nSELECT 2;\r\n", {{"SELECT 1;", 1}, {"SELECT 2;", 2}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::size_t>> found;
        for (const ScriptStatement& statement : splitScript(c.script))
            found.emplace_back(statement.text, statement.line);
        EXPECT_EQ(found, c.statements) << c.rule;
    }
}

TEST_F(DbServerSql, RunsAScriptAsOneTransactionThroughTheServersCollationAndPrintsItsRows)
{
    // The keys compare under the server's collation (case and trailing blanks ignored),
    // which a plain SQLite client does not even know.
    const ToolRun result = sql("INSERT INTO t (k, v) VALUES ('ab', 1);\n"
                               "INSERT INTO t (k, v) VALUES ('cd', NULL);\n"
                               "UPDATE t SET v = 2 WHERE k = 'AB  ';\n"
                               "SELECT k, v FROM t ORDER BY k;\n"
                               "SELECT 'a\tb' || char(10) || 'c\\d', 1.5;\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "ab\t2\ncd\t\na\\tb\\nc\\\\d\t1.5\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(rows(), (std::vector<std::string>{"ab=2", "cd="}));
    // A key that differs in case only is the same key.
    EXPECT_NE(sql("INSERT INTO t (k, v) VALUES ('AB', 3);").status, 0);
}

TEST_F(DbServerSql, ReadsAndWritesTheEncodingItIsTold)
{
    ASSERT_EQ(sql("INSERT INTO t (k, v) VALUES ('宫保鸡丁', 1);").status, 0);
    const std::string select = "SELECT k AS 名称, v FROM t WHERE k = '宫保鸡丁';";
    struct Case {
        const char* rule;
        std::vector<std::string> options;
        std::string script;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"UTF-8 by default", {}, select, "宫保鸡丁\t1\n"},
        {"GBK in and out", {"--encoding", "gbk"}, platform::text::utf8ToGbk(select),
            platform::text::utf8ToGbk("宫保鸡丁\t1\n")},
        {"the column names first", {"--header"}, select, "名称\tv\n宫保鸡丁\t1\n"},
    };
    for (const Case& c : cases) {
        const ToolRun result = sql(c.script, c.options);
        EXPECT_EQ(result.status, 0) << c.rule << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.rule;
    }
}

TEST_F(DbServerSql, EachFailureIsAClearTextANonZeroStatusAndChangesNothing)
{
    ASSERT_EQ(sql("INSERT INTO t (k, v) VALUES ('kept', 1);").status, 0);
    const std::string insert = "INSERT INTO t (k, v) VALUES ('new', 2);\n";
    struct Case {
        const char* rule;
        std::vector<std::string> arguments;
        std::string input;
        std::string error; // a piece of standard error
    };
    const std::string password = std::string(kPassword) + "\n";
    const std::vector<Case> cases = {
        {"wrong password", {kInstance, "shop"}, "not-the-password\n" + insert, "Login failed for user 'sa'."},
        {"no password", {kInstance, "shop"}, "", "no password"},
        {"unknown database", {kInstance, "nosuch"}, password + insert, "Cannot open database 'nosuch'"},
        {"unknown instance", {"NOSUCH", "shop"}, password + insert, "does not exist or cannot be reached"},
        {"malformed statement after a good one", {kInstance, "shop"}, password + insert + "INSRT INTO t VALUES (1);\n",
            "line 2: near \"INSRT\": syntax error"},
        {"unknown table", {kInstance, "shop"}, password + insert + "DELETE FROM gone;\n", "no such table: gone"},
        {"a key twice", {kInstance, "shop"}, password + insert + insert, "UNIQUE constraint failed"},
        {"a GBK script read as UTF-8", {kInstance, "shop"},
            password + platform::text::utf8ToGbk("INSERT INTO t (k, v) VALUES ('鸡', 2);"), "not UTF-8"},
        {"an unknown option", {"--quiet", kInstance, "shop"}, password + insert, "usage:"},
    };
    for (const Case& c : cases) {
        const ToolRun result = run(c.arguments, c.input);
        EXPECT_NE(result.status, 0) << c.rule;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << c.rule << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.rule;
        EXPECT_EQ(rows(), std::vector<std::string>{"kept=1"}) << c.rule;
    }
}

TEST_F(DbServerSql, WithAutocommitEachStatementStaysWhateverFollows)
{
    const ToolRun result = sql("INSERT INTO t (k, v) VALUES ('first', 1);\nINSRT;\n", {"--autocommit"});
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(rows(), std::vector<std::string>{"first=1"});

    // The administrative statements want it; inside the script's transaction they are refused.
    const std::string backup = "BACKUP DATABASE shop TO DISK = '" + path("shop.bak") + "';";
    const ToolRun refused = run({kInstance, "Master"}, std::string(kPassword) + "\n" + backup);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("not allowed within a multi-statement transaction"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(path("shop.bak")));
    const ToolRun done = run({"--autocommit", kInstance, "Master"}, std::string(kPassword) + "\n" + backup);
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_TRUE(fs::exists(path("shop.bak")));
}

TEST_F(DbServerSql, TakesThePasswordAndTheScriptFromFiles)
{
    std::ofstream(path("password.txt")) << kPassword << "\n";
    std::ofstream(path("script.sql")) << "INSERT INTO t (k, v) VALUES ('f', 7);\nSELECT v FROM t;\n";
    const ToolRun result
        = run({"--password-file", path("password.txt"), "--file", path("script.sql"), kInstance, "shop"}, "");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "7\n");
    // A server name as the programs write it names the same instance.
    const ToolRun named = run(
        {"--password-file", path("password.txt"), Instance::serverName(kInstance), "shop"}, "SELECT COUNT(*) FROM t;");
    EXPECT_EQ(named.out, "1\n") << named.err;
}

} // namespace
