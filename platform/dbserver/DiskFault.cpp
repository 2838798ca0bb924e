#include "platform/dbserver/DiskFault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform::dbserver::disk {
namespace {

namespace fs = std::filesystem;

// The nearest existing folder that holds `path` (the path itself when it is one).
fs::path existingFolderOf(const std::string& path)
{
    std::error_code ignored;
    fs::path at = fs::absolute(path, ignored);
    if (!fs::is_directory(at, ignored))
        at = at.parent_path();
    while (!at.empty() && at != at.root_path() && !fs::exists(at, ignored))
        at = at.parent_path();
    return at.empty() ? fs::path("/") : at;
}

// Where the file system that holds `path` is mounted: the highest folder above it
// on the same device.
std::string mountPointOf(const std::string& path)
{
    fs::path at = existingFolderOf(path);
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

bool refusesWrites(const std::string& path)
{
    int saved = errno;
    bool readOnly = ::access(existingFolderOf(path).c_str(), W_OK) != 0 && errno == EROFS;
    errno = saved;
    return readOnly;
}

} // namespace

Fault faultOf(int error, const std::string& path)
{
    if (error == ENOSPC || error == EDQUOT)
        return Fault::Full;
    if (error == EROFS || refusesWrites(path))
        return Fault::ReadOnly;
    return Fault::None;
}

Fault faultOf(sqlite3* db, const std::string& path)
{
    switch (db ? sqlite3_errcode(db) & 0xff : SQLITE_OK) {
    case SQLITE_FULL:
        return Fault::Full;
    // The handle keeps the errno of its last failed system call only for these.
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return faultOf(sqlite3_system_errno(db), path);
    case SQLITE_READONLY:
        return refusesWrites(path) ? Fault::ReadOnly : Fault::None;
    default:
        return Fault::None;
    }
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

std::string reasonFor(sqlite3* db, const std::string& path)
{
    Fault fault = faultOf(db, path);
    if (fault != Fault::None)
        return faultText(fault, path);
    return db ? sqlite3_errmsg(db) : "out of memory";
}

std::string reasonFor(sqlite3* db)
{
    const char* path = db ? sqlite3_db_filename(db, "main") : nullptr;
    return reasonFor(db, path ? path : "");
}

} // namespace platform::dbserver::disk
