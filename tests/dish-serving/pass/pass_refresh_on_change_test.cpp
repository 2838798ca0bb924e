// The pass window refreshing when a cashier in another process commits: how soon a new
// order shows, a burst of commits taken in one or two refreshes, no refresh under the
// serve question until it closes, a half-typed code kept, the timer alone with
// RefreshOnChange off or without the right to make triggers where the database has none,
// a login without that right refreshing on the triggers the attach made, and a lost
// notification connection that comes back by itself. Each case runs on the embedded
// server and (as "<case>/postgresql") on the PostgreSQL server of the run.

#include "tests/dish-serving/pass/PassDatabase.h"
#include "tests/dish-serving/pass/PassInput.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TempFolder.h"

#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/pass/w_yesno.h"
#include "dish-serving/startup/DefaultDbPass.h"
#include "dish-serving/startup/Globals.h"

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/DatabaseFiles.h"
#include "platform/dbserver/Instance.h"

#include "window-platform/gui/DataWindow.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/SingleLineEdit.h"

#include "tests/support/ModalAnswers.h"
#include "tests/support/WindowMouse.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace quillet;
using namespace pass_test;
namespace db = platform::dbserver;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kInstance = "KORVENT";
constexpr const char* kEmbeddedPassword = "fixture-sa-password";
constexpr const char* kDatabase = "kv_test";
constexpr long long kFirstOrder = 202612160002000001LL;

bool onPostgres()
{
    const char* engine = std::getenv("FOH_TEST_ENGINE");
    return engine && std::string(engine) == "postgresql";
}

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// The busy cashier (tests/peers/cashier/cashier_burst_peer): started at once, connected
// once it has said "ready", committing its orders from go() on.
class BusyCashier {
public:
    BusyCashier(const std::string& serverName, const std::string& password, long long first, int orders, int gapMs)
    {
        m_peer.start(QStringLiteral(FOH_BINARY_DIR "/tests/peers/cashier/cashier_burst_peer"),
            {QString::fromStdString(serverName), QString::fromUtf8(kDatabase), QString::number(first),
                QString::number(orders), QString::number(gapMs)});
        m_peer.write(QByteArray::fromStdString(password) + "\n");
        m_ready = QTest::qWaitFor([this] { return said("ready") || m_peer.state() == QProcess::NotRunning; }, 30000)
            && said("ready");
    }
    ~BusyCashier()
    {
        if (m_peer.state() != QProcess::NotRunning) {
            m_peer.kill();
            m_peer.waitForFinished(10000);
        }
    }
    BusyCashier(const BusyCashier&) = delete;
    BusyCashier& operator=(const BusyCashier&) = delete;

    bool ready() const { return m_ready; }
    std::string errors() { return m_peer.readAllStandardError().toStdString(); }
    void go()
    {
        m_peer.write("go\n");
        m_peer.closeWriteChannel();
    }
    // The commit times said so far, by order number; the event loop is not run.
    const std::map<std::string, Clock::time_point>& commits()
    {
        said("");
        return m_commits;
    }
    bool finished() { return m_peer.state() == QProcess::NotRunning && m_peer.exitCode() == 0; }

private:
    bool said(const char* word)
    {
        m_output += m_peer.readAllStandardOutput().toStdString();
        std::size_t end;
        while ((end = m_output.find('\n', m_parsed)) != std::string::npos) {
            std::istringstream line(m_output.substr(m_parsed, end - m_parsed));
            m_parsed = end + 1;
            std::string what, order;
            long long ns = 0;
            if (line >> what >> order >> ns && what == "committed")
                m_commits[order] = Clock::time_point(std::chrono::nanoseconds(ns));
        }
        return m_output.find(word) != std::string::npos;
    }

    QProcess m_peer;
    std::string m_output;
    std::size_t m_parsed = 0;
    std::map<std::string, Clock::time_point> m_commits;
    bool m_ready = false;
};

class PassRefreshOnChange : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = m_temp.path();
        ::setenv("DBSERVER_ROOT", (m_dir / "root").c_str(), 1);
        ::setenv("REGISTRY_FILE", (m_dir / "winreg.ini").c_str(), 1);
        ::setenv("DBSERVER_SERVERS_FILE", (m_dir / "servers.ini").c_str(), 1);
        ::unsetenv(kRefreshOnChangeVariable);
        std::filesystem::create_directories(m_dir / "root");
        if (onPostgres()) {
            std::string error;
            m_server = testsupport::SharedPostgresServer::instance(error);
            ASSERT_NE(m_server, nullptr) << error;
            // An instance of this process's own on the run's server.
            const std::string instance = "RCH" + std::to_string(::getpid());
            QProcess init;
            init.start(QStringLiteral(FOH_BINARY_DIR "/platform/dbserver/tools/dbserver-init"),
                {QStringLiteral("--engine"), QStringLiteral("postgresql"), QStringLiteral("--host"),
                    QString::fromStdString(m_server->address()), QStringLiteral("--port"),
                    QString::number(m_server->port()), QString::fromStdString(instance)});
            init.write(QByteArray::fromStdString(m_server->saPassword()) + "\n");
            init.closeWriteChannel();
            ASSERT_TRUE(init.waitForFinished(60000));
            ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
            m_serverName = m_server->address() + "\\" + instance;
            m_password = m_server->saPassword();
        } else {
            ASSERT_TRUE(db::Instance::initialise((m_dir / "root").string(), kInstance, kEmbeddedPassword).ok());
            m_serverName = db::Instance::serverName(kInstance);
            m_password = kEmbeddedPassword;
        }
        const std::string data = (m_dir / "kv_test_Data.MDF").string();
        const std::string log = (m_dir / "kv_test_Log.LDF").string();
        ASSERT_TRUE(db::DatabaseFiles::create(data, log, shippedSchema()).ok());
        {
            db::Status status;
            auto master = db::Connection::connect({m_serverName, "sa", m_password, "Master"}, status);
            ASSERT_TRUE(master) << status.errorText;
            master->setAutoCommit(true);
            status = master->execute("EXEC sp_attach_db ?, ?, ?", {std::string(kDatabase), data, log});
            ASSERT_TRUE(status.ok()) << status.errorText;
        }
        run("INSERT INTO cy_cpzl (cpbm, ctbm, zwmc, gqbz, dymc) VALUES ('CP20001', '01', '水煮鱼', '0', '1')");
        run("INSERT INTO cy_ctxf (cydh, th, ctbm, jzbz) VALUES ('202612160000000123', 'A01', '01', '0')");
        run("INSERT INTO cy_cpxf (cydh, cpbm, xh, zwmc, zzbz, chsj) VALUES "
            "('202612160000000123', 'CP20001', '005', '水煮鱼', '0', '催菜')");
        sqlca.DBMS = "MSS Microsoft SQL Server 6.x";
        sqlca.ServerName = m_serverName;
        sqlca.Database = kDatabase;
        sqlca.LogID = "sa";
        sqlca.LogPass = m_password;
        sqlca.DBPass = m_password;
        sqlca.AutoCommit = false;
        ASSERT_EQ(sqlca.connect(), 0) << sqlca.SQLErrText;
        gs_infile = (m_dir / "SETUP.CFG").string(); // missing: restaurant "01"
    }
    void TearDown() override
    {
        m_window.reset();
        sqlca.disconnect();
        ::unsetenv(kRefreshOnChangeVariable);
    }

    void run(const std::string& sql)
    {
        db::Status status;
        auto connection = db::Connection::connect({m_serverName, "sa", m_password, kDatabase}, status);
        ASSERT_TRUE(connection) << status.errorText;
        connection->setAutoCommit(true);
        status = connection->execute(sql);
        ASSERT_TRUE(status.ok()) << status.errorText;
    }

    // The window opened as the program opens it, its first refresh made, and (with the
    // setting on) its watch listening.
    void openWindow(bool watching = true)
    {
        m_window = std::make_unique<w_cc_main>();
        m_window->openWindow();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        m_window->timer();
        if (watching) {
            ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->changeWatchListening(); }, 20000));
        }
        // Quiet first: nothing but what a test does counts.
        QTest::qWait(600);
    }
    bool shows(const std::string& cydh) const
    {
        wp::DataWindow& lines = *m_window->dw_1;
        for (long row = 1; row <= lines.rowCount(); ++row) {
            if (lines.getItemString(row, "cydh") == cydh)
                return true;
        }
        return false;
    }
    std::unique_ptr<BusyCashier> cashier(long long first, int orders, int gapMs)
    {
        auto peer = std::make_unique<BusyCashier>(m_serverName, m_password, first, orders, gapMs);
        EXPECT_TRUE(peer->ready()) << peer->errors();
        return peer;
    }
    const char* engine() const { return onPostgres() ? "postgresql" : "embedded"; }
    // Statements as the server's superuser in the PostgreSQL database that holds kv_test.
    std::string inOurDatabase(const std::string& sql)
    {
        const std::string ours = "rch" + std::to_string(::getpid());
        std::string output;
        std::string error;
        EXPECT_TRUE(m_server->runAsSuperuser("SELECT datname FROM pg_database WHERE datname LIKE '" + ours
                + "\\_%' AND datname <> '" + ours + "_master';",
            output, error))
            << error;
        const std::string database = output.substr(0, output.find('\n'));
        EXPECT_FALSE(database.empty());
        output.clear();
        EXPECT_TRUE(m_server->runAsSuperuser("\\c " + database + "\n" + sql, output, error)) << error;
        // psql's word on the \\c is not part of the statements' output.
        std::string rows;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("You are now connected", 0) != 0)
                rows += line + "\n";
        }
        return rows;
    }

    testsupport::TempFolder m_temp;
    std::filesystem::path m_dir;
    testsupport::PostgresServer* m_server = nullptr;
    std::string m_serverName;
    std::string m_password;
    wp::FixedScreen m_screen{wp::Environment{1024, 768}};
    std::unique_ptr<w_cc_main> m_window;
};

} // namespace

TEST_F(PassRefreshOnChange, EachOfTwentyNewOrdersShowsWithinASecondOfItsCommit)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    constexpr int kOrders = 20;
    // Further apart than the window's spacing of refreshes, so each commit is timed alone.
    auto peer = cashier(kFirstOrder, kOrders, w_cc_main::kChangeSpacingMs + 250);
    ASSERT_TRUE(peer->ready());
    peer->go();
    std::map<std::string, double> latency;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(60);
    while (latency.size() < kOrders && Clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        for (const auto& [order, committed] : peer->commits()) {
            if (!latency.count(order) && shows(order))
                latency[order] = std::chrono::duration<double, std::milli>(Clock::now() - committed).count();
        }
        ::usleep(1000);
    }
    ASSERT_EQ(latency.size(), static_cast<std::size_t>(kOrders)) << peer->errors();
    std::vector<double> times;
    for (const auto& [order, ms] : latency) {
        EXPECT_LT(ms, 1000.0) << order;
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const double median = (times[kOrders / 2 - 1] + times[kOrders / 2]) / 2;
    std::printf("refresh on change (%s): median %.1f ms, longest %.1f ms over %d commits\n", engine(), median,
        times.back(), kOrders);
    EXPECT_LT(median, 500.0);
}

TEST_F(PassRefreshOnChange, TenCommitsWithin200MsAreTakenInOneOrTwoRefreshes)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    // A machine that stalls a commit (a disk's flush under the load of other tests) spoils
    // the burst: it is made again with new orders, up to three times.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto peer = cashier(kFirstOrder + 100 * attempt, 10, 2);
        ASSERT_TRUE(peer->ready());
        const long before = m_window->refreshCount();
        peer->go();
        ASSERT_TRUE(QTest::qWaitFor([&] { return peer->finished(); }, 30000)) << peer->errors();
        const auto& commits = peer->commits();
        ASSERT_EQ(commits.size(), 10u);
        const auto [first, last] = std::minmax_element(
            commits.begin(), commits.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        const double span = std::chrono::duration<double, std::milli>(last->second - first->second).count();
        QTest::qWait(1500);
        for (const auto& [order, committed] : commits)
            EXPECT_TRUE(shows(order)) << order;
        const long refreshes = m_window->refreshCount() - before;
        std::printf("ten commits in %.0f ms (%s): %ld refreshes\n", span, engine(), refreshes);
        if (span >= 200.0 && attempt < 2)
            continue;
        ASSERT_LT(span, 200.0) << "the cashier was too slow to make a burst, three times";
        EXPECT_GE(refreshes, 1);
        EXPECT_LE(refreshes, 2);
        return;
    }
}

TEST_F(PassRefreshOnChange, ACommitUnderTheServeQuestionRefreshesOnlyOnceItCloses)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ModalGuard guard;
    wp::DataWindow& lines = *m_window->dw_1;
    ASSERT_EQ(lines.rowCount(), 1);
    auto peer = cashier(kFirstOrder, 1, 0);
    ASSERT_TRUE(peer->ready());
    long underQuestion = -1;
    bool shownUnderQuestion = true;
    bool committedUnderQuestion = false;
    Clock::time_point closed;
    const long before = m_window->refreshCount();
    testsupport::ModalAnswers answers([&](QWidget& modal) {
        auto* question = dynamic_cast<w_yesno*>(&modal);
        if (!question)
            return;
        peer->go();
        // The question stays up well past the commit before the cook closes it unanswered.
        committedUnderQuestion = QTest::qWaitFor([&] { return peer->finished(); }, 10000);
        QTest::qWait(1500);
        underQuestion = m_window->refreshCount() - before;
        shownUnderQuestion = shows(std::to_string(kFirstOrder));
        closed = Clock::now();
        QTest::keyClick(question->windowHandle(), Qt::Key_Escape);
    });
    testsupport::doubleClickThroughWindow(*lines.viewport(), rowPoint(lines, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return underQuestion >= 0; }, 20000)) << peer->errors();
    EXPECT_TRUE(committedUnderQuestion) << peer->errors();
    EXPECT_EQ(underQuestion, 0) << "a refresh under the question";
    EXPECT_FALSE(shownUnderQuestion);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(std::to_string(kFirstOrder)); }, 1000))
        << "not shown within a second of the question closing";
    std::printf("shown %.0f ms after the question closed (%s)\n", msSince(closed), engine());
    QTest::qWait(1000);
    EXPECT_EQ(m_window->refreshCount() - before, 1) << "the change waited is one refresh";
}

TEST_F(PassRefreshOnChange, WithRefreshOnChangeOffOnlyTheTimerRefreshes)
{
    ::setenv(kRefreshOnChangeVariable, "0", 1);
    ASSERT_NO_FATAL_FAILURE(openWindow(/*watching=*/false));
    EXPECT_FALSE(m_window->changeWatchListening());
    auto peer = cashier(kFirstOrder, 1, 0);
    ASSERT_TRUE(peer->ready());
    const long before = m_window->refreshCount();
    peer->go();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->finished(); }, 30000)) << peer->errors();
    QTest::qWait(2000);
    EXPECT_EQ(m_window->refreshCount(), before);
    EXPECT_FALSE(shows(std::to_string(kFirstOrder)));
    EXPECT_EQ(m_window->timerPeriod(), 30.0) << "the 30 s timer runs";
    // Its tick reads the order.
    m_window->timer();
    EXPECT_TRUE(shows(std::to_string(kFirstOrder)));
}

TEST_F(PassRefreshOnChange, ALostNotificationConnectionIsMadeAgainWithoutAWord)
{
    if (!onPostgres())
        GTEST_SKIP() << "the embedded watch has no connection to lose";
    ASSERT_NO_FATAL_FAILURE(openWindow());
    wp::ScriptedMessageBoxes boxes;
    std::string output;
    std::string error;
    // The server ends the watch's session, as a restarted server or a broken link does.
    const std::string ours = "rch" + std::to_string(::getpid());
    ASSERT_TRUE(m_server->runAsSuperuser("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity"
                                         " WHERE query LIKE 'LISTEN dbserver_changed%' AND datname LIKE '"
            + ours + "\\_%' AND datname <> '" + ours + "_master';",
        output, error))
        << error;
    EXPECT_EQ(output.substr(0, 1), "1") << output;
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_window->changeWatchListening(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->changeWatchListening(); }, 20000)) << "listening again";
    QTest::qWait(600);
    auto peer = cashier(kFirstOrder, 1, 0);
    ASSERT_TRUE(peer->ready());
    peer->go();
    const Clock::time_point started = Clock::now();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(std::to_string(kFirstOrder)); }, 2000));
    std::printf("after the watch came back, shown %.0f ms after go (%s)\n", msSince(started), engine());
    EXPECT_TRUE(boxes.shown().empty()) << "the cook was told: " << boxes.shown().front().text;
}

TEST_F(PassRefreshOnChange, WithoutTheRightToMakeTheTriggersThePassKeepsItsTimerAndSaysNothing)
{
    if (!onPostgres())
        GTEST_SKIP() << "the embedded watch needs no triggers";
    // A database attached before the attach made the triggers, with a dish table the login
    // may read and write but not put a trigger on.
    inOurDatabase("DROP FUNCTION dbserver_changed() CASCADE;\n"
                  "ALTER TABLE cy_cpzl OWNER TO postgres;\n"
                  "GRANT SELECT, INSERT, UPDATE, DELETE ON cy_cpzl TO sa;\n");
    wp::ScriptedMessageBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(openWindow());
    EXPECT_EQ(inOurDatabase("SELECT count(*) FROM pg_trigger WHERE tgname = 'dbserver_changed';"), "0\n")
        << "none of the triggers, not some";
    auto peer = cashier(kFirstOrder, 1, 0);
    ASSERT_TRUE(peer->ready());
    const long before = m_window->refreshCount();
    peer->go();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->finished(); }, 30000)) << peer->errors();
    QTest::qWait(1500);
    EXPECT_EQ(m_window->refreshCount(), before);
    EXPECT_EQ(m_window->timerPeriod(), 30.0) << "the 30 s timer runs";
    m_window->timer();
    EXPECT_TRUE(shows(std::to_string(kFirstOrder)));
    EXPECT_TRUE(boxes.shown().empty()) << "the cook was told: " << boxes.shown().front().text;
}

TEST_F(PassRefreshOnChange, WithoutTheRightToMakeTheTriggersThePassRefreshesOnThoseTheAttachMade)
{
    if (!onPostgres())
        GTEST_SKIP() << "the embedded watch needs no triggers";
    EXPECT_EQ(inOurDatabase("SELECT count(*) FROM pg_trigger WHERE tgname = 'dbserver_changed';"), "4\n")
        << "the attach made them";
    // The cook's login may read and write the tables, and no more.
    const std::string cook = "cook" + std::to_string(::getpid());
    std::string output;
    std::string error;
    ASSERT_TRUE(m_server->runAsSuperuser("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" + cook
            + "') THEN CREATE ROLE " + cook + " LOGIN PASSWORD '" + cook + "-pw'; END IF; END $$;",
        output, error))
        << error;
    inOurDatabase("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + cook + ";\n");
    sqlca.disconnect();
    sqlca.LogID = cook;
    sqlca.LogPass = cook + "-pw";
    sqlca.DBPass = sqlca.LogPass;
    ASSERT_EQ(sqlca.connect(), 0) << sqlca.SQLErrText;
    wp::ScriptedMessageBoxes boxes;
    ASSERT_NO_FATAL_FAILURE(openWindow());
    const std::string order = std::to_string(kFirstOrder);
    auto peer = cashier(kFirstOrder, 1, 0);
    ASSERT_TRUE(peer->ready());
    const long before = m_window->refreshCount();
    peer->go();
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (!shows(order) && Clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        ::usleep(1000);
    }
    const Clock::time_point shown = Clock::now();
    ASSERT_TRUE(shows(order)) << peer->errors();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->commits().count(order) == 1; }, 5000)) << peer->errors();
    const double ms = std::chrono::duration<double, std::milli>(shown - peer->commits().at(order)).count();
    std::printf("a pass without the right to make triggers showed the order %.1f ms after its commit\n", ms);
    EXPECT_LT(ms, 1000.0);
    EXPECT_GE(m_window->refreshCount() - before, 1);
    EXPECT_EQ(inOurDatabase("SELECT count(*) FROM pg_trigger WHERE tgname = 'dbserver_changed';"), "4\n");
    EXPECT_TRUE(boxes.shown().empty()) << "the cook was told: " << boxes.shown().front().text;
}

TEST_F(PassRefreshOnChange, ARefreshForAChangeKeepsAHalfTypedCode)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    m_window->sle_tm->setFocus();
    QTest::keyClicks(m_window->sle_tm, QStringLiteral("12305"));
    ASSERT_EQ(m_window->sle_tm->text(), "12305");
    auto peer = cashier(kFirstOrder, 1, 0);
    ASSERT_TRUE(peer->ready());
    const long before = m_window->refreshCount();
    peer->go();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(std::to_string(kFirstOrder)); }, 1000));
    EXPECT_EQ(m_window->refreshCount() - before, 1);
    EXPECT_EQ(m_window->sle_tm->text(), "12305") << "the code being typed stays";
    EXPECT_EQ(QApplication::focusWidget(), m_window->sle_tm);
}

// A scan served at this pass is one refresh, the one after the serve: the window's own
// commit, which that refresh reads, is no news that brings a second one.
TEST_F(PassRefreshOnChange, AScanServedHereRefreshesOnceAndItsOwnCommitBringsNoSecondRefresh)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    WatchedResponseWindows windows; // the notice closes by itself
    wp::ScriptedMessageBoxes boxes;
    m_window->sle_tm->setFocus();
    const long before = m_window->refreshCount();
    Scanner scanner;
    scanner.scanAt(0, "1230520001", 3); // order …123, line 005, dish CP20001
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return scanner.done() && !m_window->servingInHand() && windows.noneOpen() && !windows.opened.empty(); },
        20000));
    // Longer than the watch takes to report a commit and than the window's spacing.
    QTest::qWait(1500);
    db::Status status;
    auto reader = db::Connection::connect({m_serverName, "sa", m_password, kDatabase}, status);
    ASSERT_TRUE(reader) << status.errorText;
    db::Row row;
    ASSERT_TRUE(reader
                    ->selectOne("SELECT zzbz FROM cy_cpxf WHERE cydh = ? AND xh = ?",
                        {std::string("202612160000000123"), std::string("005")}, row)
                    .ok());
    EXPECT_EQ(db::toText(row.at(0)), "1") << "the scan served its line";
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(m_window->refreshCount() - before, 1);
}
