#pragma once

// Which engine a server name "<computer>\<INSTANCE>" names. A computer part that is
// this computer's name (without regard to ASCII case, its first DNS label accepted)
// names the embedded instance of that name, found as Instance::locate finds it. Any
// other computer part, a host name or an IPv4 or IPv6 address (localhost and 127.0.0.1
// included; an IPv6 address may stand in brackets), names a PostgreSQL server on that
// host, at port 5432 with TLS used where the server offers it, unless the servers
// file has a section for the name (an IPv6 address without brackets in it):
//
//   [HOST\INSTANCE]        matched without regard to case
//   Port=5433
//   TLS=prefer|require|disable     (any other value counts as require)
//
// The servers file is $DBSERVER_SERVERS_FILE, else dbserver-servers.ini beside the
// registry file (platform/registry). The instance of a networked server is 1 to 32
// letters, digits or underscores: it is part of the names of its databases.
//
// Threads: any thread; the servers file is read at each resolve.

#include <optional>
#include <string>
#include <string_view>

namespace platform::dbserver {

enum class TlsMode { Prefer, Require, Disable };

struct ServerAddress {
    enum class Engine { Embedded, Postgres };
    Engine engine = Engine::Embedded;
    std::string host; // networked: as the name gives it, brackets of IPv6 removed
    std::string instance;
    int port = 5432;
    TlsMode tls = TlsMode::Prefer;
};

inline constexpr int kDefaultPostgresPort = 5432;

// $DBSERVER_SERVERS_FILE, else dbserver-servers.ini in the registry file's folder.
std::string serversFilePath();

// The address a server name names, or nullopt with the error text (the server is
// then one that cannot be reached). An embedded name is given back as such, its
// instance not looked for: Instance::locate does that.
std::optional<ServerAddress> resolveServerName(std::string_view serverName, std::string& error);
// The same with this computer's name and the servers file given (for tests).
std::optional<ServerAddress> resolveServerName(
    std::string_view serverName, std::string_view thisComputer, const std::string& serversFile, std::string& error);

// Whether `name` may be the instance of a networked server: [A-Za-z0-9_]{1,32}.
bool validNetworkedInstanceName(std::string_view name);

std::string_view tlsModeName(TlsMode mode);

// Writes the entry [HOST\INSTANCE] with its port and TLS mode into the servers file;
// false with `error` set when it cannot.
bool writeServerEntry(const std::string& serversFile, const ServerAddress& address, std::string& error);

} // namespace platform::dbserver
