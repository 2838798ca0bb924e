#include "platform/dbserver/BackupCopy.h"

#include "platform/dbserver/DiskFault.h"
#include "platform/dbserver/Files.h"
#include "platform/dbserver/Sqlite.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <thread>

namespace platform::dbserver::backupcopy {
namespace {

using Clock = std::chrono::steady_clock;

// Tries at holding the data file before another connection's read is taken to keep
// the log out of it for longer than a backup should wait, and the pause between two.
constexpr int kCheckpointTries = 4;
constexpr auto kPauseBetweenTries = std::chrono::milliseconds(20);

std::atomic<Observer*> g_observer{nullptr};

void report(Way way, const std::string& dataFile)
{
    if (Observer* observer = g_observer.load(std::memory_order_acquire))
        observer->copying(way, dataFile);
}

// The backup's wait for the write lock, as SQLite's busy handler: another try after a
// pause of 50 to 250 microseconds, random so that it does not fall into step with a
// writer that commits at a steady rate, until the deadline.
struct LockWait {
    Clock::time_point deadline;
    std::minstd_rand random;
};

int retryAfterAPause(void* context, int)
{
    auto* wait = static_cast<LockWait*>(context);
    if (Clock::now() >= wait->deadline)
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(50, 250)(wait->random)));
    return 1;
}

Status cannotRead(sqlite3* db, const Request& request)
{
    return Status::error(
        "Database '" + request.databaseName + "' cannot be read: " + disk::reasonFor(db, request.dataFile));
}

// The database's write lock, taken on the request's handle (BEGIN IMMEDIATE).
Status takeWriteLock(const Request& request, LockWait& wait)
{
    sqlite3_busy_handler(request.source, retryAfterAPause, &wait);
    std::string error;
    const bool taken = sqlite::exec(request.source, "BEGIN IMMEDIATE", error);
    const int code = sqlite3_errcode(request.source) & 0xff;
    Status status = taken     ? Status::success()
        : code == SQLITE_BUSY ? Status::locked(sqlite::lockedText(request.databaseName))
                              : cannotRead(request.source, request);
    sqlite3_busy_timeout(request.source, sqlite::kBusyTimeoutMs);
    return status;
}

// Whether every frame of the log is in the data file, after a passive checkpoint on
// `own` (which waits for no reader or writer; one that fails, a full disk's, leaves
// frames out).
bool logCheckpointed(sqlite3* own)
{
    int inLog = -1;
    int checkpointed = -1;
    return sqlite3_wal_checkpoint_v2(own, "main", SQLITE_CHECKPOINT_PASSIVE, &inLog, &checkpointed) == SQLITE_OK
        && inLog >= 0 && inLog == checkpointed;
}

// A read begun on `own`: the database's length in bytes at its moment, or nullopt.
std::optional<off_t> beginRead(sqlite3* own)
{
    std::string error;
    if (!sqlite::exec(own, "BEGIN", error) || !sqlite::queryText(own, "SELECT count(*) FROM sqlite_master", {}, error))
        return std::nullopt;
    auto pages = sqlite::queryText(own, "PRAGMA page_count", {}, error);
    auto pageSize = pages ? sqlite::queryText(own, "PRAGMA page_size", {}, error) : std::nullopt;
    if (!pageSize)
        return std::nullopt;
    return static_cast<off_t>(std::strtoll(pages->c_str(), nullptr, 10) * std::strtoll(pageSize->c_str(), nullptr, 10));
}

// The held data file copied whole, cut to the moment's length (the file may be longer
// than the database it holds).
Status copyHeldDataFile(const Request& request, off_t length)
{
    report(Way::HeldDataFile, request.dataFile);
    if (!files::copyContentsInChild(request.dataFile, request.destination))
        return Status::error(disk::reasonFor(
            errno, request.target, "'" + request.dataFile + "' cannot be copied: " + files::errnoText()));
    if (::truncate(request.destination.c_str(), length) != 0
        || !files::setJournalFormat(request.destination, files::JournalFormat::Rollback))
        return Status::error(
            disk::reasonFor(errno, request.target, "the copy cannot be completed: " + files::errnoText()));
    return Status::success();
}

// The backup API copies a consistent picture of the source while writers go on (a
// source in WAL mode) or keeps them waiting (one with a rollback journal, the
// catalogue: small, so they wait little).
Status copyPageByPage(const Request& request)
{
    report(Way::PageByPage, request.dataFile);
    std::string error;
    sqlite::Db copy = sqlite::open(request.destination, sqlite::OpenMode::ReadWrite, error);
    if (!copy || !sqlite::exec(copy.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", error))
        return Status::error(copy ? disk::reasonFor(copy.get(), request.target) : error);
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", request.source, "main");
    if (!backup)
        return Status::error(sqlite::errorText(copy.get()));
    int rc;
    do {
        rc = sqlite3_backup_step(backup, -1);
    } while (rc == SQLITE_OK);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return Status::error(disk::reasonFor(copy.get(), request.target));
    // The copy stands alone: no write-ahead log is looked for beside a backup file.
    if (!sqlite::exec(copy.get(), "PRAGMA journal_mode=DELETE", error))
        return Status::error(disk::reasonFor(copy.get(), request.target));
    return Status::success();
}

// Steps 1 to 4 of the header, for a data file in WAL mode.
Status copySnapshot(const Request& request)
{
    std::string error;
    sqlite::Db own = sqlite::open(request.dataFile, sqlite::OpenMode::ReadWrite, error);
    if (!own)
        return Status::error("Database '" + request.databaseName + "' cannot be read: " + error);
    if (!sqlite::queryText(own.get(), "SELECT count(*) FROM sqlite_master", {}, error))
        return cannotRead(own.get(), request);
    // Most of the log goes into the data file before anyone waits, so that the
    // checkpoint under the lock has only what came since.
    logCheckpointed(own.get());
    LockWait wait{Clock::now() + std::chrono::milliseconds(sqlite::kBusyTimeoutMs), std::minstd_rand(::getpid())};
    for (int attempt = 1; attempt <= kCheckpointTries; ++attempt) {
        if (Status locked = takeWriteLock(request, wait); !locked.ok())
            return locked;
        const bool whole = logCheckpointed(own.get());
        const std::optional<off_t> length = whole ? beginRead(own.get()) : std::nullopt;
        sqlite::exec(request.source, "ROLLBACK", error);
        if (length) {
            Status status = copyHeldDataFile(request, *length);
            sqlite::exec(own.get(), "COMMIT", error);
            return status;
        }
        if (whole)
            return cannotRead(own.get(), request);
        if (attempt < kCheckpointTries)
            std::this_thread::sleep_for(kPauseBetweenTries);
    }
    return copyPageByPage(request);
}

} // namespace

Status copy(const Request& request)
{
    std::string error;
    auto mode = sqlite::queryText(request.source, "PRAGMA journal_mode", {}, error);
    if (!mode)
        return cannotRead(request.source, request);
    return *mode == "wal" ? copySnapshot(request) : copyPageByPage(request);
}

void observe(Observer* observer) { g_observer.store(observer, std::memory_order_release); }

} // namespace platform::dbserver::backupcopy
