// ormsby's window on the networked instance 127.0.0.2\KORVENT of a PostgreSQL server the
// test starts itself (NetworkedShop: its own address, port and folder, set up by the
// installed dbserver-init): the attach, backup, restore and detach through the window, the
// refusals while a real quillet process has the database open, and the server killed
// while a backup runs. Clicks go to the window at the controls' points; message boxes and
// file dialogs are scripted.

#include "tests/dish-serving/networked/NetworkedShop.h"

#include "database-tool/gui/w_main.h"

#include "platform/clock/Clock.h"
#include "platform/dbserver/Connection.h"
#include "platform/dbserver/Instance.h"
#include "window-platform/gui/FileDialogs.h"
#include "window-platform/gui/MessageBoxes.h"

#include "tests/support/CapturedStderr.h"
#include "tests/support/WindowMouse.h"

#include <poll.h>
#include <sys/inotify.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace networked;
using ormsby::w_main;

constexpr int kYes = 1;

const std::string kAttached = "名称为shop的数据库已经附加成功!!!";
const std::string kBackedUp = "名称为shop的数据库已经备份完毕!!!";
const std::string kRestored = "名称为shop的数据库已经成功恢复!!!";
const std::string kDetached = "名称为shop的数据库已经分离完毕!!!";
const std::string kBackupFailed = "数据库shop备份失败!!!";
const std::string kRestoreFailed = "数据库shop恢复失败!!!";
const std::string kDetachFailed = "分离数据库shop失败!!!";

using testsupport::fileNamesIn;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class OrmsbyNetworked : public NetworkedShop {
protected:
    void SetUp() override
    {
        NetworkedShop::SetUp();
        if (HasFatalFailure())
            return;
        // ormsby is a program of this computer like the others: its server folders and the
        // servers file with the test server's port.
        for (const std::string& variable : commonEnvironment(root.path())) {
            const std::size_t at = variable.find('=');
            ::setenv(variable.substr(0, at).c_str(), variable.substr(at + 1).c_str(), 1);
        }
        const ToolRun init = runWithPassword("dbserver-init",
            {"--engine", "postgresql", "--host", "127.0.0.2", "--port", std::to_string(server.port()), kInstance});
        ASSERT_EQ(init.status, 0) << init.out << init.err;
        m_work = root.file("ormsby");
        fs::create_directories(m_work + "/dat");
        fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Data.MDF", dataFile());
        fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Log.LDF", logFile());
        m_saved = fs::current_path().string();
        ASSERT_EQ(::chdir(m_work.c_str()), 0);
        m_window = std::make_unique<w_main>(m_clock);
        m_window->openWindow();
        connectThroughWindow();
    }
    void TearDown() override
    {
        m_window.reset();
        if (!m_saved.empty())
            (void)::chdir(m_saved.c_str());
        NetworkedShop::TearDown();
    }

    std::string work(const std::string& name) const { return m_work + "/" + name; }
    std::string dataFile() const { return work("dat/shop_Data.MDF"); }
    std::string logFile() const { return work("dat/shop_Log.LDF"); }

    void connectThroughWindow()
    {
        m_window->sle_servername->setText(kServerName);
        m_window->sle_code->setText(password);
        testsupport::clickThroughWindow(*m_window->cb_connect);
        ASSERT_EQ(m_window->is_database, "Master") << "connected to the server's catalogue";
        ASSERT_NE(std::find(m_window->is_name.begin(), m_window->is_name.end(), "master"), m_window->is_name.end());
    }
    // The data file chosen in the file dialog (its name gives the database's, its log file
    // lies beside it), then the attach, answered Yes.
    void attachThroughWindow()
    {
        m_dialogs.answer(dataFile());
        testsupport::clickThroughWindow(*m_window->cb_file);
        ASSERT_EQ(m_window->sle_database->text(), "shop");
        ASSERT_EQ(m_window->sle_logfile->text(), logFile());
        m_boxes.answer(kYes);
        testsupport::clickThroughWindow(*m_window->cb_database);
        ASSERT_EQ(lastText(), kAttached);
    }
    void choose(const std::string& name)
    {
        m_window->ddlb_dbs->setText(name);
        m_window->ddlb_dbs_selectionchanged(m_window->ddlb_dbs->currentIndex() + 1);
        ASSERT_EQ(m_window->sle_database->text(), name);
    }
    void backUpThroughWindow()
    {
        m_boxes.answer(kYes);
        testsupport::clickThroughWindow(*m_window->cb_backup);
    }
    void restoreThroughWindow(const std::string& path)
    {
        m_boxes.answer(kYes);
        m_boxes.answer(kYes);
        m_dialogs.answer(path);
        testsupport::clickThroughWindow(*m_window->cb_restore);
    }
    void detachThroughWindow()
    {
        m_window->sle_database->setText("shop");
        m_boxes.answer(kYes);
        testsupport::clickThroughWindow(*m_window->rb_1);
    }
    std::string lastText() const { return m_boxes.shown().empty() ? std::string() : m_boxes.shown().back().text; }
    std::vector<std::string> textsSince(std::size_t from) const
    {
        std::vector<std::string> texts;
        for (std::size_t i = from; i < m_boxes.shown().size(); ++i)
            texts.push_back(m_boxes.shown()[i].text);
        return texts;
    }

    // A connection of another program on this computer.
    std::unique_ptr<platform::dbserver::Connection> connectTo(const std::string& database)
    {
        platform::dbserver::Status status;
        auto connection = platform::dbserver::Connection::connect({kServerName, "sa", password, database}, status);
        EXPECT_TRUE(connection) << status.errorText;
        return connection;
    }
    void addRow(const std::string& code, const std::string& name)
    {
        auto shop = connectTo("shop");
        ASSERT_TRUE(shop);
        ASSERT_TRUE(shop->execute("INSERT INTO cy_cplb (lbbh, lbmc) VALUES (?, ?)", {code, name}).ok());
        ASSERT_TRUE(shop->commit().ok());
    }
    // The rows of cy_cplb whose code begins with `prefix` (all: empty), -1 when the
    // database cannot be read.
    long rows(const std::string& prefix = {})
    {
        auto shop = connectTo("shop");
        platform::dbserver::Row row;
        if (!shop || !shop->selectOne("SELECT COUNT(*) FROM cy_cplb WHERE lbbh LIKE ?", {prefix + "%"}, row).ok())
            return -1;
        return static_cast<long>(std::get<std::int64_t>(row[0]));
    }
    long catalogued(const std::string& name)
    {
        auto master = connectTo("Master");
        platform::dbserver::Row row;
        if (!master || !master->selectOne("SELECT COUNT(*) FROM sysdatabases WHERE name = ?", {name}, row).ok())
            return -1;
        return static_cast<long>(std::get<std::int64_t>(row[0]));
    }
    // The PostgreSQL database the catalogue maps shop to, and the client sessions on it.
    std::string shopDatabase()
    {
        std::string out, error;
        EXPECT_TRUE(server.runAsSuperuser(
            "\\c korvent_master\nSELECT pgdatabase FROM sysdatabases WHERE name = 'shop';\n", out, error))
            << error;
        for (const std::string& line : linesOf(out))
            if (line.rfind("korvent_", 0) == 0)
                return line;
        ADD_FAILURE() << "shop is not in the catalogue:\n" << out;
        return {};
    }
    long sessionsOn(const std::string& database)
    {
        std::string out, error;
        EXPECT_TRUE(server.runAsSuperuser("SELECT count(*) FROM pg_stat_activity WHERE datname = '" + database
                + "' AND backend_type = 'client backend';\n",
            out, error))
            << error;
        return std::atol(out.c_str());
    }

    std::string m_work;
    std::string m_saved;
    platform::clock::FakeClock m_clock{1000.0, {2024, 1, 5, 8, 3, 9}};
    wp::ScriptedMessageBoxes m_boxes;
    wp::ScriptedFileDialogs m_dialogs;
    std::unique_ptr<w_main> m_window;
};

TEST_F(OrmsbyNetworked, AttachBackupRestoreAndDetachThroughTheWindow)
{
    attachThroughWindow();
    EXPECT_EQ(catalogued("shop"), 1);
    EXPECT_NE(std::find(m_window->is_name.begin(), m_window->is_name.end(), "shop"), m_window->is_name.end());
    for (int i = 1; i <= 3; ++i)
        addRow("KEEP" + std::to_string(i), "kept row");
    const long before = rows();
    ASSERT_GE(before, 3);

    choose("shop");
    backUpThroughWindow();
    ASSERT_EQ(lastText(), kBackedUp);
    const std::string backup = work("bak/shop20240105080309.bak");
    EXPECT_EQ(fileNamesIn(work("bak")), (std::vector<std::string>{"shop20240105080309.bak"}));
    EXPECT_EQ(fs::current_path().string(), m_work);

    // A marker row written by another program after the backup; the restore takes it away.
    addRow("MARK", "written after the backup");
    ASSERT_EQ(rows("MARK"), 1);
    const std::size_t boxes = m_boxes.shown().size();
    restoreThroughWindow(backup);
    EXPECT_EQ(textsSince(boxes).size(), 3u) << "two questions and the outcome";
    EXPECT_EQ(lastText(), kRestored);
    EXPECT_EQ(rows("MARK"), 0);
    EXPECT_EQ(rows("KEEP"), 3);
    EXPECT_EQ(rows(), before);

    // The detach writes the rows into the files the database was attached with.
    const std::string attachedData = testsupport::readFile(dataFile());
    choose("shop");
    detachThroughWindow();
    EXPECT_EQ(lastText(), kDetached);
    EXPECT_EQ(catalogued("shop"), 0);
    EXPECT_EQ(std::find(m_window->is_name.begin(), m_window->is_name.end(), "shop"), m_window->is_name.end());
    EXPECT_NE(testsupport::readFile(dataFile()), attachedData) << "the data file holds the rows now";

    // They open with the embedded engine, rows and all.
    const std::string embeddedRoot = root.file("dbserver");
    ASSERT_TRUE(platform::dbserver::Instance::initialise(embeddedRoot, kInstance, "pw").ok());
    const std::string local = platform::dbserver::Instance::serverName(kInstance);
    platform::dbserver::Status status;
    auto master = platform::dbserver::Connection::connect({local, "sa", "pw", "Master"}, status);
    ASSERT_TRUE(master) << status.errorText;
    master->setAutoCommit(true);
    ASSERT_TRUE(master->execute("sp_attach_db ?, ?, ?", {std::string("shop"), dataFile(), logFile()}).ok());
    auto shop = platform::dbserver::Connection::connect({local, "sa", "pw", "shop"}, status);
    ASSERT_TRUE(shop) << status.errorText;
    platform::dbserver::Row row;
    ASSERT_TRUE(shop->selectOne("SELECT COUNT(*) FROM cy_cplb WHERE lbbh LIKE 'KEEP%'", {}, row).ok());
    EXPECT_EQ(std::get<std::int64_t>(row[0]), 3);
    ASSERT_TRUE(shop->selectOne("SELECT COUNT(*) FROM cy_cplb", {}, row).ok());
    EXPECT_EQ(std::get<std::int64_t>(row[0]), before);
}

// While a pass station (a real quillet process on a display of its own, its SETUP.CFG
// naming the server and shop) has the database open, the restore and the detach are
// refused, each with one box and one line of the server's "in use" reason; once the
// station has ended, the detach goes through.
TEST_F(OrmsbyNetworked, ADatabaseAPassStationHasOpenIsNeitherRestoredNorDetached)
{
    attachThroughWindow();
    choose("shop");
    backUpThroughWindow();
    ASSERT_EQ(lastText(), kBackedUp);
    addRow("MARK", "written after the backup");

    Station& station = addStation("pass1", password);
    testsupport::writeFile(station.folder + "/SETUP.CFG",
        "[SYSTEM]\r\nGSMC=\r\nNet_Loc=1\r\n[NETDB]\r\nDBMS=MSS Microsoft SQL Server 6.x\r\nDataBase=shop\r\n"
        "UserId=sa\r\nDBPass="
            + password + "\r\nLogId=sa\r\nLogPass=" + password + "\r\nServerName=" + kServerName
            + "\r\n[CTSY]\r\nCTBM=01\r\n");
    startQuillet(station);
    std::string seen;
    ASSERT_TRUE(waitForPassWindow(station, seen)) << seen;
    const std::string database = shopDatabase();
    ASSERT_GE(sessionsOn(database), 1) << "the station holds a session on shop";

    struct Case {
        const char* action;
        std::function<void()> act;
        std::string box;
    } cases[] = {
        {"restore", [&] { restoreThroughWindow(work("bak/shop20240105080309.bak")); }, kRestoreFailed},
        {"detach", [&] { detachThroughWindow(); }, kDetachFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        choose("shop");
        const std::size_t boxes = m_boxes.shown().size();
        std::string written;
        {
            testsupport::CapturedStderr errors;
            c.act();
            written = errors.text();
        }
        const std::vector<std::string> shown = textsSince(boxes);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(std::count(shown.begin(), shown.end(), c.box), 1) << "one failure box";
        EXPECT_EQ(shown.back(), c.box);
        EXPECT_EQ(linesOf(written),
            (std::vector<std::string>{"ormsby: " + std::string(c.action)
                + " of database \"shop\" failed: Exclusive access to database 'shop' could not be obtained for the "
                + c.action + " because it is in use."}));
        EXPECT_EQ(catalogued("shop"), 1);
        EXPECT_EQ(rows("MARK"), 1) << "the database is unchanged";
        EXPECT_EQ(shopDatabase(), database);
    }
    EXPECT_EQ(::waitpid(station.pid, nullptr, WNOHANG), 0) << "the station still runs";

    EXPECT_EQ(endQuillet(station), 0) << testsupport::readFile(station.errors);
    choose("shop");
    detachThroughWindow();
    EXPECT_EQ(lastText(), kDetached);
    EXPECT_EQ(catalogued("shop"), 0);
}

// Watches a folder from another thread and kills the server the moment a file other than
// `known` appears there (the backup's temporary file).
class KillOnNewFile {
public:
    KillOnNewFile(testsupport::PostgresServer& server, const std::string& folder, std::vector<std::string> known)
        : m_server(server)
        , m_known(std::move(known))
    {
        m_notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        m_ready = m_notify >= 0 && ::inotify_add_watch(m_notify, folder.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
        if (m_ready)
            m_thread = std::thread([this] { run(); });
    }
    ~KillOnNewFile() { join(); }
    void join()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_notify >= 0)
            ::close(m_notify);
        m_notify = -1;
    }
    bool ready() const { return m_ready; }
    // After join(): the file that appeared, and how the kill went.
    std::string seen;
    bool killed = false;
    std::string error;

private:
    void run()
    {
        alignas(inotify_event) char buffer[4096];
        const auto deadline = Clock::now() + std::chrono::seconds(90);
        while (!m_stop && Clock::now() < deadline) {
            pollfd one{m_notify, POLLIN, 0};
            if (::poll(&one, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(m_notify, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len ? event->name : "";
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (name.empty() || std::find(m_known.begin(), m_known.end(), name) != m_known.end())
                    continue;
                seen = name;
                killed = m_server.kill(error);
                return;
            }
        }
    }

    testsupport::PostgresServer& m_server;
    std::vector<std::string> m_known;
    int m_notify = -1;
    bool m_ready = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The postmaster SIGKILLed while ormsby's backup of a big database runs: one failure box
// in the tool's words, no temporary file left, the older backup as it was; once the server
// is back the database has all its rows and the same window backs it up.
TEST_F(OrmsbyNetworked, TheServerKilledDuringABackupLeavesOneBoxAndTheOlderBackup)
{
    attachThroughWindow();
    const std::string database = shopDatabase();
    std::string out, error;
    ASSERT_TRUE(server.runAsSuperuser("\\c " + database
            + "\nINSERT INTO cy_cplb (lbbh, lbmc) SELECT 'B' || g, repeat('r', 22) || g FROM "
              "generate_series(1, 150000) g;\n",
        out, error))
        << error;
    const long all = rows();
    ASSERT_GE(all, 150000);

    choose("shop");
    backUpThroughWindow();
    ASSERT_EQ(lastText(), kBackedUp);
    const std::string older = "shop20240105080309.bak";
    const std::string olderBytes = testsupport::readFile(work("bak/" + older));
    ASSERT_GT(olderBytes.size(), 150000u * 20);

    m_clock.setLocal({2024, 1, 5, 8, 4, 0});
    KillOnNewFile killer(server, work("bak"), {older});
    ASSERT_TRUE(killer.ready());
    const std::size_t boxes = m_boxes.shown().size();
    std::string written;
    {
        testsupport::CapturedStderr errors;
        backUpThroughWindow();
        written = errors.text();
    }
    killer.join();
    ASSERT_TRUE(killer.killed) << killer.error;
    // Killed while the temporary file beside the new backup was written.
    EXPECT_EQ(killer.seen.rfind("shop20240105080400.bak.", 0), 0u) << killer.seen;
    EXPECT_EQ(textsSince(boxes), (std::vector<std::string>{"确实需要备份名称为shop的数据库吗？", kBackupFailed}));
    const std::vector<std::string> lines = linesOf(written);
    ASSERT_EQ(lines.size(), 1u) << written;
    EXPECT_EQ(lines[0].rfind("ormsby: backup of database \"shop\" failed: ", 0), 0u) << lines[0];
    EXPECT_EQ(fileNamesIn(work("bak")), (std::vector<std::string>{older})) << "no temporary file is left";
    EXPECT_EQ(testsupport::readFile(work("bak/" + older)), olderBytes);
    EXPECT_EQ(fs::current_path().string(), m_work);
    EXPECT_TRUE(m_window->isVisible());

    ASSERT_TRUE(server.startAgain(error)) << error;
    EXPECT_EQ(rows(), all);
    EXPECT_EQ(rows("B"), 150000);
    // The same window backs the database up again once the server is back.
    m_clock.setLocal({2024, 1, 5, 8, 5, 0});
    choose("shop");
    backUpThroughWindow();
    EXPECT_EQ(lastText(), kBackedUp);
    EXPECT_EQ(fileNamesIn(work("bak")), (std::vector<std::string>{older, "shop20240105080500.bak"}));
}

} // namespace
