#include "platform/dbserver/ServerName.h"

#include "platform/dbserver/Instance.h"
#include "platform/dbserver/ServerTexts.h"
#include "platform/ini/IniFile.h"
#include "platform/registry/Registry.h"
#include "platform/text/Gbk.h"

#include <cstdlib>
#include <filesystem>

namespace platform::dbserver {
namespace {

using platform::text::equalsIgnoringAsciiCase;

bool isThisComputer(std::string_view computer, std::string_view host)
{
    if (host.empty())
        return false;
    std::string_view shortName = host.substr(0, host.find('.'));
    return equalsIgnoringAsciiCase(computer, host) || equalsIgnoringAsciiCase(computer, shortName);
}

// A host as libpq takes it: no blanks, no control characters, nothing that would
// read as a list of hosts or a socket folder.
bool validHost(std::string_view host)
{
    if (host.empty() || host.size() > 253 || host.front() == '/')
        return false;
    for (unsigned char c : host) {
        if (c <= 0x20 || c == 0x7f || c == ',' || c == '\\' || c == '=' || c == '\'')
            return false;
    }
    return true;
}

TlsMode tlsModeOf(std::string_view text)
{
    if (text.empty() || equalsIgnoringAsciiCase(text, "prefer"))
        return TlsMode::Prefer;
    if (equalsIgnoringAsciiCase(text, "disable"))
        return TlsMode::Disable;
    return TlsMode::Require; // require, and anything unknown: the safe side
}

std::string sectionOf(const ServerAddress& address) { return address.host + "\\" + address.instance; }

} // namespace

std::string serversFilePath()
{
    if (const char* file = std::getenv("DBSERVER_SERVERS_FILE"); file && *file)
        return file;
    std::filesystem::path registry = platform::registry::Registry::defaultFilePath();
    return (registry.parent_path() / "dbserver-servers.ini").string();
}

bool validNetworkedInstanceName(std::string_view name)
{
    if (name.empty() || name.size() > 32)
        return false;
    for (unsigned char c : name) {
        bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '_')
            return false;
    }
    return true;
}

std::string_view tlsModeName(TlsMode mode)
{
    switch (mode) {
    case TlsMode::Prefer:
        return "prefer";
    case TlsMode::Require:
        return "require";
    case TlsMode::Disable:
        return "disable";
    }
    return "require";
}

std::optional<ServerAddress> resolveServerName(std::string_view serverName, std::string& error)
{
    return resolveServerName(serverName, Instance::computerName(), serversFilePath(), error);
}

std::optional<ServerAddress> resolveServerName(
    std::string_view serverName, std::string_view thisComputer, const std::string& serversFile, std::string& error)
{
    error.clear();
    ServerAddress address;
    size_t separator = serverName.find('\\');
    std::string_view computer
        = separator == std::string_view::npos ? std::string_view() : serverName.substr(0, separator);
    // No computer part, or this computer: the embedded server, which answers for
    // itself (a name it does not know included), exactly as it always has.
    if (computer.empty() || isThisComputer(computer, thisComputer))
        return address;
    std::string_view instance = serverName.substr(separator + 1);
    std::string_view host = computer;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (!validHost(host)) {
        error = texts::unreachable(serverName);
        return std::nullopt;
    }
    if (!validNetworkedInstanceName(instance)) {
        error = texts::unreachable(serverName)
            + " The instance name of a networked server is 1 to 32 letters, digits "
              "or underscores.";
        return std::nullopt;
    }
    address.engine = ServerAddress::Engine::Postgres;
    address.host = std::string(host);
    address.instance = std::string(instance);
    const std::string section = sectionOf(address);
    std::string port = platform::ini::readString(serversFile, section, "Port", "");
    if (!port.empty()) {
        char* end = nullptr;
        long value = std::strtol(port.c_str(), &end, 10);
        if (!end || *end != '\0' || value <= 0 || value > 65535) {
            error = texts::unreachable(serverName) + " Its port in " + serversFile + " is not a port number.";
            return std::nullopt;
        }
        address.port = static_cast<int>(value);
    }
    address.tls = tlsModeOf(platform::ini::readString(serversFile, section, "TLS", ""));
    return address;
}

bool writeServerEntry(const std::string& serversFile, const ServerAddress& address, std::string& error)
{
    std::error_code ignored;
    std::filesystem::path folder = std::filesystem::path(serversFile).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, ignored);
    const std::string section = sectionOf(address);
    return platform::ini::writeString(
               serversFile, section, "Port", std::to_string(address.port), platform::ini::Quoting::WhereNeeded, &error)
        && platform::ini::writeString(serversFile, section, "TLS", std::string(tlsModeName(address.tls)),
            platform::ini::Quoting::WhereNeeded, &error);
}

} // namespace platform::dbserver
