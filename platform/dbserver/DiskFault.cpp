#include "platform/dbserver/DiskFault.h"

namespace platform::dbserver::disk {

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
        return ::platform::fs::disk::refusesWrites(path) ? Fault::ReadOnly : Fault::None;
    default:
        return Fault::None;
    }
}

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
