#pragma once

// An instance of the embedded server of its own in a temporary folder, with the
// helpers the server tests share. For the suites that run on both engines
// (TestEngine.h), with FOH_TEST_ENGINE=postgresql the instance is one of its own on the
// PostgreSQL server of the test run instead; the files made here are then the SQLite
// files that sp_attach_db loads into a PostgreSQL database.

#include "platform/dbserver/Connection.h"
#include "platform/dbserver/DatabaseFiles.h"
#include "platform/dbserver/Instance.h"
#include "platform/dbserver/SqlText.h"
#include "platform/fs/WholeFile.h"
#include "tests/platform/dbserver/TestEngine.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace dbserver_test {

namespace fs = std::filesystem;
using namespace platform::dbserver;

inline constexpr const char* kInstance = "KORVENT";
inline const char* const kPassword = fixturePassword("fixture-sa-password");

// What a child process writes into the read end `fd` of a pipe until it ends; `fd`
// is closed after.
inline std::string readUntilClosed(int fd)
{
    std::string text;
    platform::fs::appendToEnd(fd, text);
    ::close(fd);
    return text;
}

class DbServerFixture : public ::testing::Test {
protected:
    void SetUp() override { useFolder(m_temp.path()); }
    // The test's files and a new instance in `folder` from now on.
    void useFolder(const fs::path& folder)
    {
        m_dir = folder;
        fs::create_directories(m_dir / "root");
        ::setenv("DBSERVER_ROOT", (m_dir / "root").c_str(), 1);
        if (onPostgres()) {
            std::string error;
            ASSERT_TRUE(m_postgres.create(m_dir, error)) << error;
            currentServerNameStore() = m_postgres.serverName();
            return;
        }
        ASSERT_TRUE(Instance::initialise((m_dir / "root").string(), kInstance, kPassword).ok());
    }
    void TearDown() override
    {
        m_postgres.drop();
        currentServerNameStore().clear();
        // A window of the test that outlives this (a member of the derived fixture) may
        // still have connections whose threads make a database's side files again while
        // the folder goes; what is left goes with the temporary folder after them.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // The server name of the test's instance.
    static std::string serverName() { return currentServerName(kInstance); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    std::unique_ptr<Connection> connect(
        const std::string& database, Status* statusOut = nullptr, const std::string& password = kPassword)
    {
        Status status;
        auto connection = Connection::connect({serverName(), "sa", password, database}, status);
        if (statusOut)
            *statusOut = status;
        return connection;
    }
    std::unique_ptr<Connection> master()
    {
        auto connection = connect("Master");
        EXPECT_TRUE(connection);
        return connection;
    }

    // Files of a new database in the test folder: <stem>_Data.MDF and <stem>_Log.LDF.
    void makeFiles(const std::string& stem,
        const std::string& schema = "CREATE TABLE t (k char(10) COLLATE "
                                    "CITRIM PRIMARY KEY, v INTEGER);")
    {
        ASSERT_TRUE(DatabaseFiles::create(dataFile(stem), logFile(stem), schema).ok());
    }
    std::string dataFile(const std::string& stem) const { return path(stem + "_Data.MDF"); }
    std::string logFile(const std::string& stem) const { return path(stem + "_Log.LDF"); }

    Status attach(Connection& connection, const std::string& name, const std::string& stem)
    {
        connection.setAutoCommit(true);
        Status status = connection.execute(
            "EXEC sp_attach_db @dbname = ?, @filename1 = ?, @filename2 = ?", {name, dataFile(stem), logFile(stem)});
        connection.setAutoCommit(false);
        return status;
    }
    // A database `name` with table t, attached.
    void makeDatabase(const std::string& name, const std::string& stem)
    {
        makeFiles(stem);
        auto connection = master();
        ASSERT_TRUE(attach(*connection, name, stem).ok());
    }

    static std::int64_t count(Connection& connection, const std::string& sql, const Row& parameters = {})
    {
        Row row;
        Status status = connection.selectOne(sql, parameters, row);
        EXPECT_TRUE(status.ok()) << status.errorText;
        return row.empty() ? -1 : std::get<std::int64_t>(row[0]);
    }

    testsupport::TempFolder m_temp;
    fs::path m_dir;
    PostgresInstance m_postgres; // FOH_TEST_ENGINE=postgresql only
};

} // namespace dbserver_test
