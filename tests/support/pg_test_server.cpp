// The PostgreSQL server of a whole CTest run: `pg_test_server start <state file>` starts one
// (tests/support/PostgresServer.h, on its default address) and leaves it running, described
// by the state file; `pg_test_server stop <state file>` stops it and removes its folder.
// The fixture tests pg_server.start and pg_server.stop run these.

#include "tests/support/PostgresServer.h"

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>

namespace {

int startServer(const std::string& statePath)
{
    std::string error;
    // A run that was cut short left its server behind: that one goes first.
    if (::access(statePath.c_str(), F_OK) == 0) {
        testsupport::PostgresServer leftOver;
        if (leftOver.attach(statePath, testsupport::PostgresServer::Ownership::Owned, error))
            std::cout << "stopping the server a previous run left (postmaster " << leftOver.pid() << ")\n";
        ::unlink(statePath.c_str());
    }
    testsupport::PostgresServer server;
    if (!server.start({}, error)) {
        std::cerr << "pg_test_server: the PostgreSQL test server did not start: " << error << "\n";
        return 1;
    }
    if (!server.saveState(statePath, error)) {
        std::cerr << "pg_test_server: " << error << "\n";
        return 1;
    }
    server.release();
    std::cout << "PostgreSQL test server on " << server.address() << ":" << server.port() << ", postmaster "
              << server.pid() << ", folder " << server.folder() << "\n";
    return 0;
}

int stopServer(const std::string& statePath)
{
    std::string error;
    // Nothing started (pg_server.start said why), or stopped already: ctest --repeat runs
    // the cleanup once for every repeat of it.
    if (::access(statePath.c_str(), F_OK) != 0) {
        std::cout << "no PostgreSQL test server to stop (no " << statePath << ")\n";
        return 0;
    }
    testsupport::PostgresServer server;
    if (!server.attach(statePath, testsupport::PostgresServer::Ownership::Owned, error)) {
        std::cerr << "pg_test_server: " << error << "\n";
        return 1;
    }
    ::unlink(statePath.c_str());
    const bool stopped = server.stop(error);
    if (!stopped)
        std::cerr << "pg_test_server: " << error << "\n";
    std::cout << server.logText();
    return stopped ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "start") != 0 && std::strcmp(argv[1], "stop") != 0)) {
        std::cerr << "usage: pg_test_server start|stop <state file>\n";
        return 2;
    }
    return std::strcmp(argv[1], "start") == 0 ? startServer(argv[2]) : stopServer(argv[2]);
}
