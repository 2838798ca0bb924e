#pragma once

// The database engine the fixtures of quillet's and ormsby's tests run on. Without
// FOH_TEST_ENGINE (or with any value but "postgresql") it is the embedded server, with
// an instance of the fixture's own in its temporary folder, as it always was. With
// FOH_TEST_ENGINE=postgresql (a test registered a second time as "<case>/postgresql")
// it is the PostgreSQL server of the whole test run (tests/support/PostgresServer.h):
// each test sets up an instance of a name of its own there through the engine's own
// set-up, names it in a servers file in its temporary folder ($DBSERVER_SERVERS_FILE,
// seen by the processes it starts too), and drops every database of that instance when
// it ends. The login is the server's role sa, whose password the server's state gives:
// a fixture's password constant takes that value on PostgreSQL.
//
// Threads: the test's main thread.

#include "platform/dbserver/Instance.h"
#include "platform/dbserver/NetworkedInstance.h"
#include "platform/dbserver/ServerName.h"
#include "platform/dbserver/Status.h"
#include "tests/support/PostgresServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace dbserver_test {

inline bool onPostgres()
{
    const char* engine = std::getenv("FOH_TEST_ENGINE");
    return engine && std::string(engine) == "postgresql";
}

// A test that relies on what only the embedded server has (a file of the database, a
// SQLite statement or column kind, a password of its own) says so and does not run in
// its registration on PostgreSQL.
#define FOH_EMBEDDED_SERVER_ONLY(reason)                                                                               \
    do {                                                                                                               \
        if (::dbserver_test::onPostgres())                                                                             \
            GTEST_SKIP() << "on the embedded server only: " << reason;                                                 \
    } while (false)

// The password of the login sa: `embedded` on the embedded engine, the shared server's on
// PostgreSQL (a text naming why there is none when the server cannot be found: every
// connection then fails with the login-failed text, and the set-up says why).
inline const char* fixturePassword(const char* embedded)
{
    if (!onPostgres())
        return embedded;
    static const std::string password = [] {
        std::string error;
        testsupport::PostgresServer* server = testsupport::SharedPostgresServer::instance(error);
        return server ? server->saPassword() : "<no PostgreSQL test server: " + error + ">";
    }();
    return password.c_str();
}

// Sets the instance up on `server` through the set-up dbserver-init --engine postgresql
// calls, as its role sa; DBSERVER_SERVERS_FILE names the servers file that holds (or
// is given) the instance's port. False with the reason.
inline bool setUpPostgresInstance(
    const testsupport::PostgresServer& server, const std::string& instance, std::string& error)
{
    const platform::dbserver::Status status
        = platform::dbserver::initialiseNetworked(server.address(), server.port(), instance, "sa", server.saPassword());
    if (status.ok())
        return true;
    error = "setting the instance " + instance + " up: " + status.errorText;
    return false;
}

// An instance of a name of its own on the shared PostgreSQL server, for one test.
class PostgresInstance {
public:
    PostgresInstance() = default;
    ~PostgresInstance() { drop(); }
    PostgresInstance(const PostgresInstance&) = delete;
    PostgresInstance& operator=(const PostgresInstance&) = delete;

    // Sets the instance up, its entry in `folder`/dbserver-servers.ini and
    // DBSERVER_SERVERS_FILE naming that file. False with the reason.
    bool create(const std::filesystem::path& folder, std::string& error)
    {
        drop();
        m_server = testsupport::SharedPostgresServer::instance(error);
        if (!m_server)
            return false;
        m_name = "K" + randomHex(8);
        const std::string serversFile = (folder / "dbserver-servers.ini").string();
        if (!m_server->writeServersFileEntry(serversFile, m_name, error))
            return false;
        ::setenv("DBSERVER_SERVERS_FILE", serversFile.c_str(), 1);
        m_made = true;
        return setUpPostgresInstance(*m_server, m_name, error);
    }
    // Drops every database of the instance (its catalogue included).
    void drop()
    {
        if (!m_made)
            return;
        m_made = false;
        std::string names;
        std::string error;
        if (m_server->runAsSuperuser(databasesQuery(), names, error))
            dropEach(names);
    }

    // Takes the databases `names` out of the instance as if they had never been attached:
    // their catalogue entries and their PostgreSQL databases.
    void forget(const std::vector<std::string>& names)
    {
        if (!m_made || names.empty())
            return;
        std::string list;
        for (const std::string& name : names) {
            std::string quoted = "'";
            for (char c : name)
                quoted += c == '\'' ? std::string("''") : std::string(1, c);
            list += (list.empty() ? "" : ", ") + quoted + "'";
        }
        std::string output;
        std::string error;
        if (!m_server->runAsSuperuser("\\c " + lowerName() + "_master\nDELETE FROM sysdatabases WHERE name IN (" + list
                    + ") RETURNING pgdatabase;\n",
                output, error))
            return;
        dropEach(output);
    }

    // Runs `sql` as the server's superuser in the PostgreSQL database the instance's
    // catalogue maps `database` to: a test's own set-up in PostgreSQL's form (a trigger).
    bool runInDatabase(const std::string& database, const std::string& sql, std::string& error) const
    {
        const std::string mapped = pgDatabase(database, error);
        std::string ignored;
        return !mapped.empty() && m_server->runAsSuperuser("\\c " + mapped + "\n" + sql, ignored, error);
    }
    // The PostgreSQL database the instance's catalogue maps `database` to; empty with the
    // reason when it maps none.
    std::string pgDatabase(const std::string& database, std::string& error) const
    {
        std::string found;
        if (!m_made
            || !m_server->runAsSuperuser("\\c " + lowerName()
                    + "_master\nSELECT pgdatabase FROM sysdatabases WHERE name = '" + database + "';\n",
                found, error))
            return error = "no catalogue: " + error, std::string();
        std::istringstream lines(found);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(lowerName() + "_", 0) == 0)
                return line;
        }
        return error = "no database " + database + " in the catalogue", std::string();
    }

    const std::string& name() const { return m_name; }
    std::string serverName() const { return m_server ? m_server->address() + "\\" + m_name : std::string(); }
    testsupport::PostgresServer* server() const { return m_server; }

private:
    static std::string randomHex(int digits)
    {
        std::random_device device;
        std::uniform_int_distribution<int> digit(0, 15);
        std::string text;
        for (int i = 0; i < digits; ++i)
            text += "0123456789abcdef"[digit(device)];
        return text;
    }
    std::string lowerName() const
    {
        std::string lower;
        for (char c : m_name)
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return lower;
    }
    // Drops the databases named one a line in `names` that are the instance's.
    void dropEach(const std::string& names) const
    {
        std::istringstream lines(names);
        std::string sql;
        for (std::string name; std::getline(lines, name);) {
            if (name.rfind(lowerName() + "_", 0) == 0 && name.find('"') == std::string::npos)
                sql += "DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE);\n";
        }
        std::string ignored;
        std::string error;
        if (!sql.empty())
            m_server->runAsSuperuser(sql, ignored, error);
    }
    // The databases the engine made for the instance: their names begin with the
    // instance's, in lower case.
    std::string databasesQuery() const
    {
        const std::string lower = lowerName();
        return "SELECT datname FROM pg_database WHERE lower(datname) LIKE '" + lower + "\\_%' OR lower(datname) = '"
            + lower + "';";
    }

    testsupport::PostgresServer* m_server = nullptr;
    std::string m_name;
    bool m_made = false;
};

// The server name of the instance the running test's fixture made (the embedded one's
// until a fixture says otherwise), for helpers that are not members of the fixture.
inline std::string& currentServerNameStore()
{
    static std::string name;
    return name;
}
inline std::string currentServerName(const char* embeddedInstance)
{
    return currentServerNameStore().empty() ? platform::dbserver::Instance::serverName(embeddedInstance)
                                            : currentServerNameStore();
}

} // namespace dbserver_test
