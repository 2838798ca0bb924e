// The pass on several computers: the server's tools and real quillet processes against a
// real PostgreSQL server on another address, as a restaurant sets them up and uses them.

#include "tests/dish-serving/networked/NetworkedShop.h"

#include <dirent.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <sstream>

using namespace networked;

namespace {

// Unserved lines of the sample day and the codes printed on their tickets: characters
// 16-18 of the order, 2-3 of the line, 3-7 of the dish.
struct SampleLine {
    const char* code;
    const char* cydh;
    const char* xh;
    const char* zwmc;
};
constexpr SampleLine kFish{"1010245601", "202612160001000101", "002", "水煮鱼"};
constexpr SampleLine kChicken{"1020112301", "202612160001000102", "001", "宫保鸡丁"};
constexpr SampleLine kCrab{"1010366601", "202612160001000101", "003", "特色秘制香辣蟹配时令蔬菜及手工面"};

const std::string kNotFound = "未找到对应的点菜单!!!";
const std::string kNoConnection = "没有连接到数据库,系统将关闭!";

std::string servedNotice(const SampleLine& line) { return std::string(line.zwmc) + " 出品登记成功!!!"; }

std::string lineFlag(const SampleLine& line)
{
    return std::string("SELECT zzbz, chsj FROM cy_cpxf WHERE cydh = '") + line.cydh + "' AND xh = '" + line.xh + "';";
}

class NetworkedPassTest : public NetworkedShop {
protected:
    // The PostgreSQL database the catalogue gave Store1: the one of the cluster that holds
    // the pass's tables.
    std::string store1Database()
    {
        std::string names, error;
        EXPECT_TRUE(server.runAsSuperuser(
            "SELECT datname FROM pg_database WHERE NOT datistemplate AND datname <> 'postgres';\n", names, error))
            << error;
        std::istringstream lines(names);
        for (std::string name; std::getline(lines, name);) {
            if (inDatabase(name, "SELECT to_regclass('cy_cpxf') IS NOT NULL;\n") == "t\n")
                return name;
        }
        ADD_FAILURE() << "no database holds cy_cpxf among:\n" << names;
        return {};
    }
    // Runs statements as the cluster's superuser in a database; their rows.
    std::string inDatabase(const std::string& database, const std::string& sql)
    {
        std::string out, error;
        EXPECT_TRUE(server.runAsSuperuser("\\c " + database + "\n" + sql, out, error)) << error;
        // psql says where \c took it first.
        const std::size_t end = out.find('\n');
        return out.rfind("You are now connected", 0) == 0 && end != std::string::npos ? out.substr(end + 1) : out;
    }

    // A station whose pass window is open and has the keyboard.
    Station& openStation(const std::string& name)
    {
        Station& station = addStation(name, password);
        startQuillet(station);
        std::string seen;
        EXPECT_TRUE(waitForPassWindow(station, seen)) << name << " shows:\n" << seen;
        focusStation(station);
        return station;
    }

    // A scan at each station at the same moment (the scanners started back to back), then
    // what each shows of `texts`.
    std::vector<int> scanAtOnce(const std::vector<Station*>& at, const std::vector<std::string>& codes,
        const std::vector<std::string>& texts, std::vector<std::string>& seen)
    {
        std::vector<Watch> watches;
        for (Station* station : at)
            watches.push_back(startWatch(*station));
        std::vector<pid_t> scanners;
        for (std::size_t i = 0; i < at.size(); ++i)
            scanners.push_back(startScan(*at[i], codes[i]));
        std::vector<int> shown(at.size(), -1);
        seen.assign(at.size(), {});
        for (std::size_t i = 0; i < at.size(); ++i)
            shown[i] = waitForShown(watches[i], texts, 20, seen[i]);
        for (Watch& watch : watches)
            endWatch(watch);
        for (pid_t scanner : scanners)
            EXPECT_EQ(exitOf(scanner, 10), 0);
        return shown;
    }
};

TEST_F(NetworkedPassTest, TwoStationsServeTheirLinesAndTheLineScannedAtBothIsChangedByOneUpdate)
{
    setUpInstanceAndSampleDay();
    if (HasFatalFailure())
        return;
    Station& front = openStation("pass1");
    Station& back = openStation("pass2");
    ASSERT_FALSE(HasFailure());

    // Each station serves a different line, both at the same moment.
    std::vector<std::string> seen;
    const std::vector<int> served = scanAtOnce(
        {&front, &back}, {kFish.code, kChicken.code}, {servedNotice(kFish), servedNotice(kChicken), kNotFound}, seen);
    EXPECT_EQ(served[0], 0) << seen[0];
    EXPECT_EQ(served[1], 1) << seen[1];
    EXPECT_EQ(query(lineFlag(kFish)), "1\t\n");
    EXPECT_EQ(query(lineFlag(kChicken)), "1\t\n");

    // The crab at both at once: one update changes the row, the other's condition on the
    // old flag finds it served and changes nothing.
    const std::string database = store1Database();
    ASSERT_FALSE(database.empty());
    inDatabase(
        database, "CREATE EXTENSION IF NOT EXISTS pageinspect;\nALTER TABLE cy_cpxf SET (autovacuum_enabled = off);\n");
    // Every version of a row carries the transaction that wrote it: the versions written
    // after this mark are the changes the two scans made.
    const std::string mark = inDatabase(database, "SELECT txid_current();\n");
    ASSERT_FALSE(mark.empty());
    // Both stations take the focus back after the notice; the next scan needs it.
    ASSERT_TRUE(waitUntil(
        [&] {
            return screenText(front).find("出品登记成功") == std::string::npos
                && screenText(back).find("出品登记成功") == std::string::npos;
        },
        10));
    focusStation(front);
    focusStation(back);
    const std::vector<int> both
        = scanAtOnce({&front, &back}, {kCrab.code, kCrab.code}, {servedNotice(kCrab), kNotFound}, seen);
    // What the pass gives: the station whose update served the line shows the notice; the
    // other shows the notice as well when it had found the line unserved (its update then
    // changes no row, as "已出品" on a served line does), or "not found" when the line was
    // served before it looked.
    EXPECT_TRUE(both[0] == 0 || both[0] == 1) << seen[0];
    EXPECT_TRUE(both[1] == 0 || both[1] == 1) << seen[1];
    EXPECT_TRUE(both[0] == 0 || both[1] == 0) << "neither station says the crab was served:\n"
                                              << seen[0] << "\n--\n"
                                              << seen[1];
    // The box that says "not found" waits for its OK; then it is gone.
    for (Station* station : {&front, &back}) {
        if (both[station == &front ? 0 : 1] != 1)
            continue;
        clickOn(*station, "确定");
        EXPECT_TRUE(waitUntil([&] { return screenText(*station).find(kNotFound) == std::string::npos; }, 10));
    }
    std::cout << "the crab at both at once: pass1 " << (both[0] == 0 ? "served notice" : "not found") << ", pass2 "
              << (both[1] == 0 ? "served notice" : "not found") << "\n";
    EXPECT_EQ(query(lineFlag(kCrab)), "1\t\n");
    const std::string versions = inDatabase(database,
        "SELECT count(*) FROM generate_series(0, (pg_relation_size('cy_cpxf') / 8192)::int - 1) AS page, "
        "heap_page_items(get_raw_page('cy_cpxf', page)) AS item WHERE item.t_xmin IS NOT NULL "
        "AND item.t_xmin::text::bigint > "
            + mark + ";\n");
    EXPECT_EQ(versions, "1\n") << "row versions written by the two scans";
    // Nothing else moved: the lines served first stay served, the others as the day left them.
    EXPECT_EQ(query("SELECT cydh, xh, zzbz FROM cy_cpxf ORDER BY cydh, xh;"),
        "202612160001000090\t001\t1\n"
        "202612160001000101\t001\t1\n"
        "202612160001000101\t002\t1\n"
        "202612160001000101\t003\t1\n"
        "202612160001000102\t001\t1\n"
        "202612160001000102\t002\t0\n");
    EXPECT_EQ(endQuillet(front), 0) << testsupport::readFile(front.errors);
    EXPECT_EQ(endQuillet(back), 0) << testsupport::readFile(back.errors);
}

// Reads /proc over and over while it runs: the command line of every process, and its
// environment, may never hold one of the secrets.
class ProcessWatch {
public:
    explicit ProcessWatch(std::vector<std::string> secrets)
        : m_secrets(std::move(secrets))
    {
    }
    ~ProcessWatch() { stop(); }
    void start()
    {
        m_running = true;
        m_thread = std::thread([this] {
            while (m_running)
                round();
        });
    }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::vector<std::string> hits() const
    {
        std::lock_guard lock(m_mutex);
        return {m_hits.begin(), m_hits.end()};
    }
    // The programs seen (the last part of the first word of their command lines).
    std::set<std::string> programs() const
    {
        std::lock_guard lock(m_mutex);
        return m_programs;
    }
    long rounds() const { return m_rounds; }

private:
    void round()
    {
        DIR* proc = ::opendir("/proc");
        if (!proc)
            return;
        while (dirent* entry = ::readdir(proc)) {
            const std::string name = entry->d_name;
            if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
                continue;
            look(name, "cmdline");
            look(name, "environ");
        }
        ::closedir(proc);
        ++m_rounds;
    }
    void look(const std::string& pid, const char* what)
    {
        std::string bytes = testsupport::readFile("/proc/" + pid + "/" + what);
        if (bytes.empty())
            return;
        std::lock_guard lock(m_mutex);
        if (std::string(what) == "cmdline") {
            const std::string first = bytes.substr(0, bytes.find('\0'));
            m_programs.insert(first.substr(first.rfind('/') + 1));
        }
        for (const std::string& secret : m_secrets) {
            const std::size_t at = bytes.find(secret);
            if (at == std::string::npos)
                continue;
            const std::string program = readProgram(pid);
            if (std::string(what) == "environ") {
                // Only the variable's name: the rest of an environment is nobody's business.
                const std::size_t start = bytes.rfind('\0', at);
                const std::string variable = bytes.substr(start == std::string::npos ? 0 : start + 1);
                m_hits.insert(
                    pid + " (" + program + ") environ: the variable " + variable.substr(0, variable.find('=')));
            } else {
                std::replace(bytes.begin(), bytes.end(), '\0', ' ');
                m_hits.insert(pid + " cmdline: " + bytes.substr(0, 300));
            }
        }
    }
    static std::string readProgram(const std::string& pid)
    {
        const std::string line = testsupport::readFile("/proc/" + pid + "/cmdline");
        return line.substr(0, line.find('\0'));
    }

    std::vector<std::string> m_secrets;
    std::atomic<bool> m_running{false};
    std::atomic<long> m_rounds{0};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::set<std::string> m_hits;
    std::set<std::string> m_programs;
};

// A watch over every process from before the server starts to the test's end, for the
// password of sa and for the wrong one the login cases type.
class PasswordTest : public NetworkedPassTest {
protected:
    void onServerStarting() override
    {
        wrongPassword = randomPassword();
        watch = std::make_unique<ProcessWatch>(std::vector<std::string>{password, wrongPassword});
        watch->start();
    }
    void TearDown() override
    {
        NetworkedPassTest::TearDown();
        // Nor in what the server logged (its refusals included), nor in what any tool or
        // station wrote.
        for (const std::string& secret : {password, wrongPassword}) {
            EXPECT_EQ(server.logText().find(secret), std::string::npos) << "the server's log has a password";
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path())) {
                const std::string name = entry.path().filename().string();
                if (entry.is_regular_file() && (name.ends_with(".err") || name.ends_with(".out"))) {
                    EXPECT_EQ(testsupport::readFile(entry.path()).find(secret), std::string::npos)
                        << entry.path() << " has a password";
                }
            }
        }
        if (!watch)
            return;
        watch->stop();
        for (const std::string& hit : watch->hits())
            ADD_FAILURE() << "a password in /proc/" << hit;
        const std::set<std::string> seen = watch->programs();
        std::cout << "process watch: " << watch->rounds() << " rounds over /proc; seen:";
        for (const char* program :
            {"initdb", "pg_ctl", "postgres", "psql", "dbserver-init", "dbserver-attach", "dbserver-sql", "quillet"})
            std::cout << " " << program << (seen.count(program) ? "" : " (not seen)");
        std::cout << "\n";
        // The watch saw the processes it is about, so an empty list of hits means something.
        for (const char* program : {"postgres", "quillet", "dbserver-sql"})
            EXPECT_TRUE(seen.count(program)) << "the watch never saw " << program;
    }

    // A station with `logPass` in SETUP.CFG whose start-up cannot connect: the halt box,
    // closed by Enter, ends it with status 1.
    void expectStartUpHalts(const std::string& name, const std::string& logPass)
    {
        Station& station = addStation(name, logPass);
        startQuillet(station);
        std::string seen;
        EXPECT_EQ(waitForText(station, {kNoConnection}, 45, seen), 0) << seen << testsupport::readFile(station.errors);
        focusStation(station);
        pressEnter(station);
        EXPECT_EQ(exitOf(station.pid, 20), 1) << testsupport::readFile(station.errors);
        station.pid = -1;
        const std::string errors = testsupport::readFile(station.errors);
        EXPECT_EQ(errors.find(password), std::string::npos) << errors;
        EXPECT_EQ(errors.find(wrongPassword), std::string::npos) << errors;
    }

    std::string wrongPassword;
    std::unique_ptr<ProcessWatch> watch;
};

TEST_F(PasswordTest, NoProcessOfTheServerTheToolsOrThePassHasThePasswordOnItsCommandLineOrInItsEnvironment)
{
    setUpInstanceAndSampleDay();
    if (HasFatalFailure())
        return;
    Station& station = openStation("pass1");
    std::vector<std::string> seen;
    const std::vector<int> shown = scanAtOnce({&station}, {kFish.code}, {servedNotice(kFish), kNotFound}, seen);
    EXPECT_EQ(shown[0], 0) << seen[0];
    EXPECT_EQ(query(lineFlag(kFish)), "1\t\n");
    // The instance set up again: it changes nothing that is there.
    const ToolRun again = runWithPassword("dbserver-init",
        {"--engine", "postgresql", "--host", "127.0.0.2", "--port", std::to_string(server.port()), kInstance});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(endQuillet(station), 0) << testsupport::readFile(station.errors);
}

// How a login is refused, and the station's SETUP.CFG password for it.
struct Refusal {
    const char* name;
    bool wrongPassword; // else pg_hba.conf rejects sa from 127.0.0.2
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class LoginRefusedTest : public PasswordTest, public ::testing::WithParamInterface<Refusal> { };

TEST_P(LoginRefusedTest, TheToolAndThePassSayTheLoginFailed)
{
    setUpInstanceAndSampleDay();
    if (HasFatalFailure())
        return;
    std::string typed = password;
    if (GetParam().wrongPassword) {
        typed = wrongPassword;
    } else {
        // The station connects to 127.0.0.2 from the loopback's own address (127.0.0.1):
        // the whole loopback network is refused for sa, ahead of the lines that admit it.
        std::vector<std::string> lines{"host all sa 127.0.0.0/8 reject"};
        for (const std::string& line : testsupport::PostgresServer::defaultHbaLines())
            lines.push_back(line);
        std::string error;
        ASSERT_TRUE(server.setHbaLines(lines, error)) << error;
    }
    const ToolRun run = runTool("dbserver-sql", {kServerName, "Store1"}, typed + "\nSELECT 1;\n");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("Login failed for user 'sa'."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(password), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(wrongPassword), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    expectStartUpHalts("pass1", typed);
}

INSTANTIATE_TEST_SUITE_P(Refusals, LoginRefusedTest,
    ::testing::Values(Refusal{"WrongPassword", true}, Refusal{"PgHbaRejectsTheAddress", false}),
    [](const ::testing::TestParamInfo<Refusal>& refusal) { return std::string(refusal.param.name); });

} // namespace
