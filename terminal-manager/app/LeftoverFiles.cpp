#include "terminal-manager/app/LeftoverFiles.h"

#include "platform/text/Gbk.h"

#include <filesystem>

namespace tavrin {

bool IsLeftoverFileName(std::string_view name)
{
    using platform::text::equalsIgnoringAsciiCase;
    return name.size() >= 6 && equalsIgnoringAsciiCase(name.substr(0, 3), "Del")
        && equalsIgnoringAsciiCase(name.substr(name.size() - 3), ".MB");
}

int DeleteLeftoverFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    int deleted = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || it->is_symlink(statusError))
            continue;
        if (!IsLeftoverFileName(it->path().filename().string()))
            continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError))
            ++deleted;
    }
    return deleted;
}

} // namespace tavrin
