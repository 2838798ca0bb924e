#pragma once

// sp_detach_db, BACKUP DATABASE and RESTORE DATABASE on an instance of a PostgreSQL
// server, with the meaning and the refusals they have on the embedded server. The
// files they write (the data and log files of a detach, a backup) are written on
// this computer, the one the statement was sent from, in the embedded server's
// format (PgLoader.h), through a temporary file that is flushed and renamed.
// Internal to the server.
//
// - detach: refused while a session of any computer uses the database; else the
//   database takes no new session, its rows are written into its recorded data and
//   log files, its catalogue row goes, and then the database.
// - backup: the rows of one snapshot (a REPEATABLE READ, READ ONLY transaction,
//   which holds up no writer), marked and sealed with the embedded server's mark and
//   checksum.
// - restore: the embedded server's checks of the backup, refused while the database
//   is in use; the backup loaded into a new database beside the old one, swapped in
//   by one transaction of the catalogue, and the old one dropped.
//
// A failure at any step leaves the database attached, as it was, taking sessions
// again. Where the server itself stopped meanwhile, what is left (a database that
// takes no session, a half-made new database) is put right by the next
// administrative statement on the instance, and a database that takes no session by
// the next connection to it (allowAgainIfIdle). Attach, detach and restore run one
// at a time on an instance (an advisory lock of the catalogue's session).
//
// Threads: on the session's thread.

#include "platform/dbserver/Status.h"
#include "platform/dbserver/postgres/PgSession.h"

#include <string>

namespace platform::dbserver::postgres {

Status detachDatabase(const Session& master, const std::string& name);
Status backupDatabase(const Session& master, const std::string& name, const std::string& path);
Status restoreDatabase(const Session& master, const std::string& name, const std::string& path);

// The lock that lets one attach, detach or restore run at a time on the instance,
// held by the catalogue session `master` until it is destroyed.
class AdministrativeLock {
public:
    explicit AdministrativeLock(const Session& master)
        : m_master(master)
    {
    }
    ~AdministrativeLock();
    AdministrativeLock(const AdministrativeLock&) = delete;
    AdministrativeLock& operator=(const AdministrativeLock&) = delete;
    // Waits for it as a statement waits for a lock; Locked when another holds it longer.
    Status take();
    // Takes it when nobody holds it, without waiting.
    bool tryTake();

private:
    const Session& m_master;
    bool m_held = false;
};

// Under the administrative lock: what a statement cut short by a stopped server left
// put right: the databases of the instance that the catalogue does not name dropped,
// and those it names made to take sessions again.
void tidyInstance(const Session& master);

// For a connection refused because `pgDatabase` takes no new session: when no
// administrative statement is running (so none is detaching or restoring it), it is
// made to take sessions again; true when it was.
bool allowAgainIfIdle(const Session& master, const std::string& pgDatabase);

} // namespace platform::dbserver::postgres
