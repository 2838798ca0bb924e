#include "platform/fs/DiskFault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform::fs::disk {
namespace {

namespace stdfs = std::filesystem;

// The nearest existing folder that holds `path` (the path itself when it is one).
stdfs::path existingFolderOf(const std::string& path)
{
    std::error_code ignored;
    stdfs::path at = stdfs::absolute(path, ignored);
    if (!stdfs::is_directory(at, ignored))
        at = at.parent_path();
    while (!at.empty() && at != at.root_path() && !stdfs::exists(at, ignored))
        at = at.parent_path();
    return at.empty() ? stdfs::path("/") : at;
}

// Where the file system that holds `path` is mounted: the highest folder above it
// on the same device.
std::string mountPointOf(const std::string& path)
{
    stdfs::path at = existingFolderOf(path);
    struct stat here { };
    if (::stat(at.c_str(), &here) != 0)
        return at.string();
    while (at != at.root_path()) {
        struct stat above { };
        if (::stat(at.parent_path().c_str(), &above) != 0 || above.st_dev != here.st_dev)
            break;
        at = at.parent_path();
    }
    return at.string();
}

} // namespace

bool refusesWrites(const std::string& path)
{
    int saved = errno;
    bool readOnly = ::access(existingFolderOf(path).c_str(), W_OK) != 0 && errno == EROFS;
    errno = saved;
    return readOnly;
}

Fault faultOf(int error, const std::string& path)
{
    if (error == ENOSPC || error == EDQUOT)
        return Fault::Full;
    if (error == EROFS || refusesWrites(path))
        return Fault::ReadOnly;
    return Fault::None;
}

std::string faultText(Fault fault, const std::string& path)
{
    switch (fault) {
    case Fault::None:
        break;
    case Fault::Full:
        return "the disk of '" + path + "' is full: the file system on '" + mountPointOf(path) + "' has no room left";
    case Fault::ReadOnly:
        return "the disk of '" + path + "' is read-only: the file system on '" + mountPointOf(path)
            + "' takes no writes";
    }
    return {};
}

std::string reasonFor(int error, const std::string& path, const std::string& otherwise)
{
    Fault fault = faultOf(error, path);
    return fault == Fault::None ? otherwise : faultText(fault, path);
}

std::string reasonFor(int error, const std::string& path) { return reasonFor(error, path, std::strerror(error)); }

} // namespace platform::fs::disk
