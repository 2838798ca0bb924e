#include "database-tool/core/Kernel32.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace ormsby {
namespace {

// Set: the name tests gave (none: the call fails); unset: the system's.
std::optional<std::optional<std::string>>& givenComputerName()
{
    static std::optional<std::optional<std::string>> name;
    return name;
}

std::optional<std::string> computerName()
{
    if (givenComputerName())
        return *givenComputerName();
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return std::nullopt;
    return std::string(name);
}

} // namespace

bool GetComputerNameA(std::string& cname, long& nbuf)
{
    const std::optional<std::string> name = computerName();
    if (!name || static_cast<long>(name->size()) + 1 > nbuf)
        return false;
    cname = *name;
    nbuf = static_cast<long>(name->size());
    return true;
}

bool CreateDirectoryA(const std::string& pathname, int /*sa*/) { return ::mkdir(pathname.c_str(), 0777) == 0; }

bool SetCurrentDirectoryA(const std::string& cdir) { return ::chdir(cdir.c_str()) == 0; }

unsigned long GetCurrentDirectoryA(unsigned long /*nbufferlength*/, std::string& lpbuffer)
{
    char path[PATH_MAX];
    if (!::getcwd(path, sizeof path))
        return 0;
    lpbuffer = path;
    return static_cast<unsigned long>(lpbuffer.size());
}

std::string currentDirectory()
{
    std::string directory;
    GetCurrentDirectoryA(256, directory);
    return directory;
}

ScopedComputerName::ScopedComputerName(std::optional<std::string> name)
    : m_previous(givenComputerName())
{
    givenComputerName() = std::move(name);
}

ScopedComputerName::~ScopedComputerName() { givenComputerName() = m_previous; }

} // namespace ormsby
