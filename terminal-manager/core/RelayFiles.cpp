#include "core/RelayFiles.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include "core/AssertLog.h"
#include "core/RequestFile.h"
#include "core/TxtLists.h"

namespace tavrin {

namespace {

constexpr int kListFolderLocation = 41;

bool writeAll(int fd, std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// The process's umask, read without changing it: setting and restoring it would
// briefly open every file that another thread creates meanwhile.
mode_t processUmask()
{
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
}

mode_t modeFor(FileAccess access) { return access == FileAccess::OwnerOnly ? 0600 : (0666 & ~processUmask()); }

} // namespace

std::string ExchangeFilePath(std::string_view name)
{
    std::string folder = TxtFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + std::string(name) + ".Txt";
}

bool LoadHostList(std::string_view name, std::vector<std::string>& lines)
{
    try {
        return LoadTxtList(name, lines);
    } catch (const std::exception& error) {
        lines.clear();
        AssertLog(error.what(), "U_TransTxt", kListFolderLocation);
        return false;
    }
}

bool SaveListToFile(const std::vector<std::string>& lines, const std::string& path, FileAccess access)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::string temp = path + ".tmp-XXXXXX";
    // mkstemp makes the file 0600 before a byte is in it; fchmod then widens a
    // shared file, so a password file is never readable by others, not even briefly.
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, modeFor(access)) == 0 && writeAll(fd, ListFileBytes(lines)) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool RemoveExchangeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

} // namespace tavrin
