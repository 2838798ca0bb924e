#pragma once

// The copy of a database that a backup makes: the database at one moment, while its
// writers go on. Internal to the server.
//
// A data file in WAL mode is copied as it stands, by the kernel, once SQLite itself
// keeps it as that moment, through its locks alone (no file of SQLite's is read here):
//
// 1. Under the database's write lock, held by the backup's handle on the database, a
//    passive checkpoint on a handle of the backup's own copies the log into the data
//    file and says how many frames the log holds and how many are in the data file.
// 2. When all of them are, a read begins on the backup's own handle and the write lock
//    goes. A read that begins on a log whose every frame is in the data file takes
//    SQLite's read lock 0 (it reads the data file alone), or else a read mark at the
//    log's end; a checkpoint writes into the data file only with read lock 0 held
//    exclusively, and only frames below every read mark in use. So no checkpoint, of
//    any connection of any process, writes into the data file while that read lasts,
//    and no writer does but through the log: the data file is that moment's database.
// 3. The data file is copied in the kernel (by a child process: closing a descriptor of
//    it here would drop SQLite's locks), cut to the moment's length, marked as a
//    rollback-journal file, and the read ends.
// 4. When another connection's read keeps the log from going into the data file after
//    a few tries, SQLite's backup API copies the moment page by page instead; in WAL
//    mode it holds up no writer either. A data file that is not in WAL mode (the
//    catalogue) is copied that way too, its writers waiting for the copy.
//
// The write lock is waited for through SQLite's busy handler with short pauses of
// random length, up to the busy timeout: a writer that commits in a tight loop leaves
// the lock free between two transactions often enough, and a wait that never finds it
// free says so in the Locked text. Writers wait for the backup only while step 1 runs.
//
// Threads: on the backup's thread; the copy's child process ends with this process.

#include "platform/dbserver/Status.h"

#include <sqlite3.h>

#include <string>

namespace platform::dbserver::backupcopy {

// What a backup copies and where.
struct Request {
    sqlite3* source; // a handle on the database, for its write lock and the backup API
    std::string dataFile;
    std::string destination; // an empty file of the backup's
    std::string target; // the backup's path, which texts of a full or read-only disk name
    std::string databaseName;
};

// Copies the database into the destination as it stood at one moment; the copy is a
// database file in rollback-journal mode. A Locked status when the write lock could
// not be had within the busy timeout.
Status copy(const Request& request);

// How a copy is made: the data file held at its moment and copied whole, or SQLite's
// backup API.
enum class Way { HeldDataFile, PageByPage };

// For tests: told, on the backup's thread, how each copy is made, just before its
// bytes are copied (for HeldDataFile, once the moment is held and the write lock has
// gone). The observer outlives its installation.
class Observer {
public:
    virtual ~Observer() = default;
    virtual void copying(Way way, const std::string& dataFile) = 0;
};
void observe(Observer* observer);

} // namespace platform::dbserver::backupcopy
