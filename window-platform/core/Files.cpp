#include "window-platform/core/Files.h"

#include <filesystem>
#include <system_error>

namespace wp {

bool fileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

bool fileDelete(const std::string& path)
{
    std::error_code error;
    return fileExists(path) && std::filesystem::remove(path, error);
}

} // namespace wp
