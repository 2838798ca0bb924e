#include "platform/dbserver/Instance.h"

#include "platform/dbserver/Catalogue.h"
#include "platform/dbserver/ServerTexts.h"
#include "platform/text/Gbk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace platform::dbserver {
namespace {

namespace fs = std::filesystem;
using platform::text::equalsIgnoringAsciiCase;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool validInstanceName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

bool validLoginName(std::string_view name)
{
    if (name.empty() || name.size() > 128)
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool isThisComputer(std::string_view computer)
{
    std::string host = Instance::computerName();
    if (host.empty())
        return false;
    std::string_view shortName = std::string_view(host).substr(0, host.find('.'));
    return equalsIgnoringAsciiCase(computer, host) || equalsIgnoringAsciiCase(computer, shortName);
}

} // namespace

std::string Instance::defaultRoot()
{
    if (std::string root = environment("DBSERVER_ROOT"); !root.empty())
        return root;
    std::string data = environment("XDG_DATA_HOME");
    if (data.empty())
        data = environment("HOME") + "/.local/share";
    return data + "/dbserver";
}

std::string Instance::computerName()
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return {};
    return buffer;
}

std::string Instance::serverName(std::string_view instanceName)
{
    return computerName() + "\\" + std::string(instanceName);
}

std::string Instance::setupRegistryKey(std::string_view instanceName)
{
    return "HKEY_LOCAL_MACHINE\\SOFTWARE\\MICROSOFT\\MICROSOFT SQL SERVER\\" + std::string(instanceName) + "\\Setup";
}

Status Instance::initialise(
    const std::string& root, std::string_view instanceName, std::string_view password, std::string_view login)
{
    if (!validInstanceName(instanceName))
        return Status::error("The instance name is empty or holds a path separator.");
    if (!validLoginName(login))
        return Status::error("The login name is empty, longer than 128 bytes or holds a control character.");
    std::string folder = root + "/" + std::string(instanceName);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return Status::error("Cannot create '" + folder + "': " + error.message());
    // Only the owner reaches the catalogue and its login hashes.
    ::chmod(folder.c_str(), 0700);
    std::string catalogue = Catalogue::pathIn(folder);
    if (Status status = Catalogue::create(catalogue); !status.ok())
        return status;
    return Catalogue::setLogin(catalogue, login, password);
}

std::optional<std::string> Instance::locate(std::string_view serverName, std::string& error)
{
    error = texts::unreachable(serverName);
    size_t separator = serverName.find('\\');
    if (separator == std::string_view::npos)
        return std::nullopt;
    std::string_view computer = serverName.substr(0, separator);
    std::string_view instance = serverName.substr(separator + 1);
    if (!isThisComputer(computer) || !validInstanceName(instance))
        return std::nullopt;
    // A folder this account may not enter or list is an instance it cannot reach:
    // every step asks for the error, none throws it.
    std::error_code failed;
    for (fs::directory_iterator entry(defaultRoot(), failed), end; !failed && entry != end; entry.increment(failed)) {
        std::string name = entry->path().filename().string();
        std::error_code unreadable;
        if (equalsIgnoringAsciiCase(name, instance)
            && fs::is_regular_file(Catalogue::pathIn(entry->path().string()), unreadable)) {
            error.clear();
            return entry->path().string();
        }
    }
    return std::nullopt;
}

} // namespace platform::dbserver
