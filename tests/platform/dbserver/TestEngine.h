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
#include "platform/dbserver/ServerName.h"
#include "platform/dbserver/Status.h"
#include "platform/dbserver/postgres/PgCatalogue.h"
#include "tests/support/PostgresServer.h"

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

// Sets the instance up on `server` through the engine's own set-up (as dbserver-init
// --engine postgresql does), as its role sa. False with the reason.
inline bool setUpPostgresInstance(
    const testsupport::PostgresServer& server, const std::string& instance, std::string& error)
{
    namespace db = platform::dbserver;
    db::ServerAddress address;
    address.engine = db::ServerAddress::Engine::Postgres;
    address.host = server.address();
    address.instance = instance;
    address.port = server.port();
    const db::Status status = db::postgres::createCatalogue(
        {server.address() + "\\" + instance, address, "sa", server.saPassword(), "postgres"}, instance);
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
        if (!m_server->runAsSuperuser(databasesQuery(), names, error))
            return;
        std::istringstream lines(names);
        std::string sql;
        for (std::string name; std::getline(lines, name);) {
            if (!name.empty())
                sql += "DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE);\n";
        }
        std::string ignored;
        if (!sql.empty())
            m_server->runAsSuperuser(sql, ignored, error);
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
    // The databases the engine made for the instance: their names begin with the
    // instance's, in lower case.
    std::string databasesQuery() const
    {
        std::string lower;
        for (char c : m_name)
            lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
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
