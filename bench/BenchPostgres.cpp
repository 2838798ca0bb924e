#include "bench/BenchPostgres.h"

#include "bench/BenchCommand.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>

namespace bench {

namespace {

constexpr const char* kLoopbackAddress = "127.0.0.2";

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

BenchPostgres::~BenchPostgres() { stop(); }

bool BenchPostgres::start(const Options& options, std::string& error)
{
    m_options = options;
    testsupport::PostgresServerOptions serverOptions;
    // The benchmark's figures are of the engine and the network, not of the disk's flushes.
    serverOptions.durability = testsupport::PostgresServerOptions::Durability::NoFsync;
    m_server = std::make_unique<testsupport::PostgresServer>();
    if (options.delayMilliseconds) {
        m_link = std::make_unique<DelayedLink>();
        if (!m_link->up(error))
            return false;
        serverOptions.address = m_link->farAddress();
        const bool started = m_link->insideNamespace(
            [&](std::string& startError) { return m_server->start(serverOptions, startError); }, error);
        // Clients come from this computer's end of the link, not from 127/8.
        if (!started || !m_server->setHbaLines({"host all all " + m_link->hostAddress() + "/32 scram-sha-256"}, error))
            return false;
    } else {
        serverOptions.address = kLoopbackAddress;
        if (!m_server->start(serverOptions, error))
            return false;
    }
    const std::string serversFile = options.folder + "/dbserver-servers.ini";
    ::setenv("DBSERVER_SERVERS_FILE", serversFile.c_str(), 1);
    if (!m_server->writeServersFileEntry(serversFile, options.instance, error))
        return false;
    const std::vector<std::string> init = {FOH_DBSERVER_INIT, "--engine", "postgresql", "--host", m_server->address(),
        "--port", std::to_string(m_server->port()), options.instance};
    const CommandResult result = runCommand(init, m_server->saPassword() + "\n");
    if (!result.succeeded()) {
        error = describeFailure(init, result);
        return false;
    }
    return true;
}

bool BenchPostgres::delayLink(std::string& error)
{
    return !m_link || m_link->setDelay(*m_options.delayMilliseconds, error);
}

void BenchPostgres::stop()
{
    if (m_server && m_link) {
        // The server's address is in the namespace: its check that the port is free again
        // after the stop is made there.
        std::string ignored;
        m_link->insideNamespace(
            [&](std::string&) {
                m_server.reset();
                return true;
            },
            ignored);
    }
    m_server.reset();
    m_link.reset();
}

std::string BenchPostgres::serverName() const { return m_server->address() + "\\" + m_options.instance; }

std::optional<std::string> BenchPostgres::databaseOf(const std::string& name, std::string& error) const
{
    PGconn* connection = PQconnectdb(connectionString(lowerCase(m_options.instance) + "_master").c_str());
    std::optional<std::string> database;
    if (PQstatus(connection) != CONNECTION_OK)
        error = PQerrorMessage(connection);
    else {
        const char* values[] = {name.c_str()};
        PGresult* result = PQexecParams(
            connection, "SELECT pgdatabase FROM sysdatabases WHERE name = $1", 1, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
            database = PQgetvalue(result, 0, 0);
        else
            error = "no catalogue entry for " + name + ": " + PQerrorMessage(connection);
        PQclear(result);
    }
    PQfinish(connection);
    return database;
}

bool BenchPostgres::analyze(const std::string& name, std::string& error) const
{
    const auto database = databaseOf(name, error);
    if (!database)
        return false;
    PGconn* connection = PQconnectdb(connectionString(*database).c_str());
    bool done = false;
    if (PQstatus(connection) == CONNECTION_OK) {
        // The server's notices of the shared catalogues that only a superuser may analyze.
        PQsetNoticeProcessor(
            connection, [](void*, const char*) {}, nullptr);
        PGresult* result = PQexec(connection, "ANALYZE");
        done = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
    }
    if (!done)
        error = "ANALYZE: " + std::string(PQerrorMessage(connection));
    PQfinish(connection);
    return done;
}

std::string BenchPostgres::linkDescription() const
{
    if (!m_link)
        return "loopback";
    return std::to_string(*m_options.delayMilliseconds) + " ms each way over a vde link in a namespace";
}

} // namespace bench
