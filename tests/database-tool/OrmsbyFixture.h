#pragma once

// A window w_main against an instance of the embedded server of its own (password
// "pw") in a temporary folder, with a working directory of its own holding a copy of
// the shipped database as dat/shop_Data.MDF and dat/shop_Log.LDF. Message boxes and
// file dialogs are scripted; the clock is frozen at 2024-01-05 08:03:09. With
// FOH_TEST_ENGINE=postgresql the instance is one of its own on the PostgreSQL server of
// the test run instead (tests/platform/dbserver/TestEngine.h), the password the server's.

#include "database-tool/gui/w_main.h"

#include "platform/clock/Clock.h"
#include "platform/dbserver/Connection.h"
#include "platform/dbserver/Instance.h"
#include "platform/fd/UniqueFd.h"
#include "window-platform/gui/Environment.h"
#include "window-platform/gui/FileDialogs.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/Pointer.h"

#include "tests/platform/dbserver/TestEngine.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowMouse.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ormsby_test {

namespace fs = std::filesystem;
using namespace ormsby;

inline constexpr const char* kInstance = "KORVENT";
inline const char* const kPassword = dbserver_test::fixturePassword("pw");
inline constexpr int kYes = 1;
inline constexpr int kNo = 2;

inline platform::clock::LocalDateTime frozenTime() { return {2024, 1, 5, 8, 3, 9}; }

class OrmsbyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = fs::current_path().string();
        ASSERT_FALSE(m_folder.path().empty());
        m_root = m_folder / "root";
        m_work = fs::canonical(m_folder.path()).string() + "/work";
        fs::create_directories(m_root);
        fs::create_directories(m_work + "/dat");
        ::setenv("DBSERVER_ROOT", m_root.c_str(), 1);
        if (dbserver_test::onPostgres()) {
            std::string error;
            ASSERT_TRUE(m_postgres.create(m_folder.path(), error)) << error;
            dbserver_test::currentServerNameStore() = m_postgres.serverName();
        } else {
            ASSERT_TRUE(platform::dbserver::Instance::initialise(m_root, kInstance, kPassword).ok());
        }
        copyShipped("shop");
        ASSERT_EQ(::chdir(m_work.c_str()), 0);
    }
    void TearDown() override
    {
        m_window.reset();
        (void)::chdir(m_saved.c_str());
        m_postgres.drop();
        dbserver_test::currentServerNameStore().clear();
    }

    static std::string serverName() { return dbserver_test::currentServerName(kInstance); }
    // A column of a table of the test's own: the embedded server takes one without a
    // type, PostgreSQL's form of the statement needs one.
    static std::string column(const std::string& name) { return dbserver_test::onPostgres() ? name + " TEXT" : name; }
    std::string work(const std::string& name) const { return m_work + "/" + name; }
    std::string dataFile(const std::string& stem) const { return work("dat/" + stem + "_Data.MDF"); }
    std::string logFile(const std::string& stem) const { return work("dat/" + stem + "_Log.LDF"); }
    void copyShipped(const std::string& stem) const
    {
        fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Data.MDF", dataFile(stem));
        fs::copy_file(FOH_BINARY_DIR "/dat/sydat_Log.LDF", logFile(stem));
    }
    void writeSetupCfg(const std::string& text) const { testsupport::writeFile(work("SETUP.CFG"), text); }

    w_main& openWindow()
    {
        m_window = std::make_unique<w_main>(m_clock);
        m_window->openWindow();
        return *m_window;
    }
    // The server connection as a user makes it: the server name and password typed.
    void connect(const std::string& password = kPassword)
    {
        m_window->sle_servername->setText(serverName());
        m_window->sle_code->setText(password);
        testsupport::clickThroughWindow(*m_window->cb_connect);
    }
    // An attach of these fields, answered Yes (the handler itself: the button is enabled
    // only once a data file has been chosen).
    void attach(const std::string& name, const std::string& data, const std::string& log)
    {
        m_window->sle_database->setText(name);
        m_window->sle_datafile->setText(data);
        m_window->sle_logfile->setText(log);
        m_boxes->answer(kYes);
        m_window->cb_database_clicked();
    }
    void choose(const std::string& name)
    {
        m_window->ddlb_dbs->setText(name);
        m_window->ddlb_dbs_selectionchanged(m_window->ddlb_dbs->currentIndex() + 1);
    }

    // Runs an administrative statement through a connection of the test's own.
    platform::dbserver::Status serverRun(const std::string& sql, const platform::dbserver::Row& values) const
    {
        platform::dbserver::Status status;
        auto master = platform::dbserver::Connection::connect({serverName(), "sa", kPassword, "Master"}, status);
        if (!master)
            return status;
        master->setAutoCommit(true);
        return master->execute(sql, values);
    }
    bool serverExecute(const std::string& sql, const platform::dbserver::Row& values) const
    {
        return serverRun(sql, values).ok();
    }
    bool serverAttach(const std::string& name, const std::string& stem) const
    {
        return serverExecute("sp_attach_db ?, ?, ?", {name, dataFile(stem), logFile(stem)});
    }
    // Back to the start for the next row of a table: no window, no SETUP.CFG, no box
    // shown, nothing attached.
    void resetWorld()
    {
        m_window.reset();
        fs::remove(work("SETUP.CFG"));
        m_boxes.reset();
        m_boxes.emplace();
        if (dbserver_test::onPostgres()) {
            m_postgres.forget({"shop", "shop2"});
            return;
        }
        for (const char* name : {"shop", "shop2"})
            serverExecute("sp_detach_db ?", {std::string(name)});
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& box : m_boxes->shown())
            out.push_back(box.text);
        return out;
    }
    std::string lastText() const { return m_boxes->shown().empty() ? std::string() : m_boxes->shown().back().text; }
    std::vector<std::string> listItems() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_window->ddlb_dbs->count(); ++i)
            out.push_back(m_window->ddlb_dbs->itemText(i).toStdString());
        return out;
    }
    // What the server lists, through a connection of the test's own.
    long serverCount(const std::string& name) const
    {
        platform::dbserver::Status status;
        auto master = platform::dbserver::Connection::connect({serverName(), "sa", kPassword, "Master"}, status);
        platform::dbserver::Row row;
        if (!master || !master->selectOne("SELECT COUNT(*) FROM sysdatabases WHERE name = ?", {name}, row).ok())
            return -1;
        return static_cast<long>(std::get<std::int64_t>(row[0]));
    }

    // Another program holding the database `name` for itself while the object lives: on
    // the embedded server an exclusive lock of its log file; on PostgreSQL an open
    // transaction holding the exclusive lock of one of its tables, which every reader of
    // the table waits for.
    class ExclusiveHold {
    public:
        ExclusiveHold() = default;
        ~ExclusiveHold()
        {
            if (m_session)
                PQfinish(m_session);
        }
        ExclusiveHold(const ExclusiveHold&) = delete;
        ExclusiveHold& operator=(const ExclusiveHold&) = delete;
        platform::fd::UniqueFd m_log;
        PGconn* m_session = nullptr;
    };
    void holdExclusively(const std::string& name, ExclusiveHold& hold) const
    {
        if (!dbserver_test::onPostgres()) {
            hold.m_log = platform::fd::UniqueFd(::open(logFile(name).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(hold.m_log.get(), LOCK_EX), 0);
            return;
        }
        std::string error;
        const std::string database = m_postgres.pgDatabase(name, error);
        ASSERT_FALSE(database.empty()) << error;
        hold.m_session = PQconnectdb(m_postgres.server()->saConnectionString(database).c_str());
        ASSERT_EQ(PQstatus(hold.m_session), CONNECTION_OK) << PQerrorMessage(hold.m_session);
        PGresult* locked = PQexec(hold.m_session, "BEGIN; LOCK TABLE cy_cplb IN ACCESS EXCLUSIVE MODE");
        const bool ok = PQresultStatus(locked) == PGRES_COMMAND_OK;
        PQclear(locked);
        ASSERT_TRUE(ok) << PQerrorMessage(hold.m_session);
    }

    testsupport::TempFolder m_folder{"ormsby-test"};
    dbserver_test::PostgresInstance m_postgres; // FOH_TEST_ENGINE=postgresql only
    std::string m_root;
    std::string m_work;
    std::string m_saved;
    platform::clock::FakeClock m_clock{1000.0, frozenTime()};
    std::optional<wp::ScriptedMessageBoxes> m_boxes{std::in_place};
    wp::ScriptedFileDialogs m_dialogs;
    wp::FixedScreen m_screen{wp::Environment{800, 600}};
    std::unique_ptr<w_main> m_window;
};

} // namespace ormsby_test
