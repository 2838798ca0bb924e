#include "terminal-manager/relay/RelayFiles.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

#include "platform/fs/AtomicFile.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/relay/RequestFile.h"
#include "terminal-manager/relay/TxtLists.h"

namespace tavrin {

namespace {

constexpr int kListFolderLocation = 41;

unsigned modeFor(FileAccess access) { return access == FileAccess::OwnerOnly ? 0600 : 0666; }

} // namespace

std::string ExchangeFilePath(std::string_view name)
{
    std::string folder = TxtFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + std::string(name) + ".Txt";
}

bool LoadHostList(std::string_view name, std::vector<std::string>& lines, const ListLimit& limit)
{
    try {
        return LoadTxtList(name, lines, limit);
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
    return platform::fs::replaceFileContents(
        path, ListFileBytes(lines), platform::fs::Flush::File, modeFor(access), platform::fs::ExistingMode::Replace);
}

bool RemoveExchangeFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

} // namespace tavrin
