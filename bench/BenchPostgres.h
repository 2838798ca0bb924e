#pragma once

// A PostgreSQL server of a benchmark's own, with an instance on it set up as a restaurant
// sets one up: a real server (testsupport::PostgresServer) on 127.0.0.2, or inside a
// DelayedLink's namespace when a delay is asked for, the instance made by
// `dbserver-init --engine postgresql --host HOST --port PORT INSTANCE` with the password on
// its standard input, and the server's port in a servers file of the benchmark's own
// ($DBSERVER_SERVERS_FILE, set here). The benchmark then attaches and fills its database
// through platform::dbserver::Connection as the programs would, turns the link's delay on
// (delayLink), and measures.
//
// Threads: one thread.

#include "bench/DelayedLink.h"

#include "tests/support/PostgresServer.h"

#include <memory>
#include <optional>
#include <string>

namespace bench {

class BenchPostgres {
public:
    struct Options {
        std::string folder; // for the servers file; the server's cluster has a folder of its own
        std::string instance;
        std::optional<int> delayMilliseconds; // none: the server on 127.0.0.2, no link
    };

    BenchPostgres() = default;
    ~BenchPostgres();
    BenchPostgres(const BenchPostgres&) = delete;
    BenchPostgres& operator=(const BenchPostgres&) = delete;

    bool start(const Options& options, std::string& error);
    // Turns the link's delay on (nothing to do without a link).
    bool delayLink(std::string& error);
    // Stops the server and takes the link down; also done by the destructor.
    void stop();

    // HOST\INSTANCE, as SETUP.CFG would name it.
    std::string serverName() const;
    const std::string& password() const { return m_server->saPassword(); }
    // libpq's connection string for sa to one PostgreSQL database of the server.
    std::string connectionString(const std::string& pgDatabase) const
    {
        return m_server->saConnectionString(pgDatabase);
    }
    // The PostgreSQL database that holds the attached database `name`, from the
    // instance's catalogue.
    std::optional<std::string> databaseOf(const std::string& name, std::string& error) const;
    // ANALYZE of the PostgreSQL database that holds `name`: a database just filled has no
    // statistics until autovacuum comes round to it (a minute or more later), and plans
    // made without them are far slower than those of a database in use.
    bool analyze(const std::string& name, std::string& error) const;
    // "1 ms each way over a vde link in a namespace" or "loopback".
    std::string linkDescription() const;

private:
    Options m_options;
    // Declared first, so it is taken down after the server has stopped.
    std::unique_ptr<DelayedLink> m_link;
    std::unique_ptr<testsupport::PostgresServer> m_server;
};

} // namespace bench
