#include "terminal-manager/link/ProgramLocation.h"

#include <unistd.h>

#include <climits>
#include <mutex>

namespace tavrin {
namespace {

std::mutex g_mutex;
std::string g_override;

std::string realProgramPath()
{
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string("./tavrin");
}

} // namespace

std::string programPath()
{
    std::lock_guard guard(g_mutex);
    if (!g_override.empty())
        return g_override;
    static const std::string real = realProgramPath();
    return real;
}

std::string programFolder()
{
    std::string path = programPath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string programBaseName()
{
    std::string path = programPath();
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void setProgramPath(const std::string& path)
{
    std::lock_guard guard(g_mutex);
    g_override = path;
}

} // namespace tavrin
