#include "platform/dbserver/Administration.h"

#include "platform/dbserver/AttachChecks.h"

#include "platform/dbserver/BackupCopy.h"
#include "platform/dbserver/DataFile.h"
#include "platform/dbserver/DiskFault.h"
#include "platform/dbserver/EarlyFlush.h"
#include "platform/dbserver/FileLock.h"
#include "platform/dbserver/Files.h"
#include "platform/dbserver/LogFile.h"
#include "platform/dbserver/ServerTexts.h"
#include "platform/dbserver/Sqlite.h"
#include "platform/fs/AtomicFile.h"
#include "platform/text/Gbk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

namespace platform::dbserver {
namespace {

bool isMasterName(std::string_view name) { return sqlite::compareText(name, Catalogue::kMasterName) == 0; }

Status inUse(const std::string& name, std::string_view action) { return Status::error(texts::inUse(name, action)); }

Status lockFailure(
    FileLock::Failure failure, const std::string& name, const std::string& logFile, std::string_view action)
{
    if (failure == FileLock::Failure::InUse)
        return inUse(name, action);
    return Status::error("The log file '" + logFile + "' of database '" + name + "' cannot be opened.");
}

// The log file names the data file it was attached with last, so the pair's names
// stay readable from the files alone.
Status recordDataFileName(const std::string& logFile, const LogFileContent& log, const std::string& dataFileName)
{
    if (log.dataFileName == dataFileName)
        return Status::success();
    // Written to a temporary file and renamed into place with the old file's owner,
    // group and permission bits, so that the accounts that used it still can.
    std::string temp = platform::fs::createTemporaryBeside(logFile);
    if (temp.empty())
        return Status::error("Cannot write the log file '" + logFile + "': " + disk::reasonFor(errno, logFile) + ".");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    bool written = fd >= 0 && platform::fs::writeAll(fd, formatLogFile({log.identifier, dataFileName}));
    written = (fd >= 0 && ::close(fd) == 0) && written;
    if (!written || !platform::fs::takeOwnerAndMode(temp, logFile)) {
        std::string reason = disk::reasonFor(errno, logFile);
        files::removeTemporary(temp);
        return Status::error(
            "Cannot write the log file '" + logFile + "' with its owner, group and mode: " + reason + ".");
    }
    if (!platform::fs::commitTemporary(temp, logFile, platform::fs::Flush::FileAndFolder))
        return Status::error("Cannot write the log file '" + logFile + "': " + disk::reasonFor(errno, logFile) + ".");
    return Status::success();
}

} // namespace

Status Administration::run(const AdminStatement& statement) const
{
    switch (statement.kind) {
    case AdminStatement::Kind::Attach:
        return attach(statement);
    case AdminStatement::Kind::Detach:
        return detach(statement.databaseName);
    case AdminStatement::Kind::Backup:
        return backup(statement.databaseName, statement.diskPath);
    case AdminStatement::Kind::Restore:
        return restore(statement.databaseName, statement.diskPath);
    }
    return Status::error("Unknown statement.");
}

std::optional<Catalogue::Entry> Administration::attached(const std::string& name, Status& status) const
{
    auto entry = Catalogue::find(m_catalogue, name, status);
    if (!entry && status.code == SqlCode::NotFound)
        status = Status::error("Database '" + name + "' does not exist.");
    return entry;
}

std::optional<Catalogue::Entry> Administration::attachedForSoleUse(
    const std::string& name, SoleUse use, std::optional<FileLock>& lock, Status& status) const
{
    const bool detaching = use == SoleUse::Detach;
    if (isMasterName(name)) {
        status = Status::error(std::string("The master database cannot be ") + (detaching ? "detached." : "restored."));
        return std::nullopt;
    }
    auto entry = attached(name, status);
    if (!entry)
        return std::nullopt;
    FileLock::Failure failure;
    lock = FileLock::acquire(entry->logFile, FileLock::Mode::Exclusive, failure);
    // A log file gone from under the catalogue still lets a detach drop the entry.
    if (!lock && !(detaching && failure == FileLock::Failure::Missing)) {
        status = lockFailure(failure, entry->name, entry->logFile, detaching ? "detach" : "restore");
        return std::nullopt;
    }
    return entry;
}

Status Administration::attach(const AdminStatement& statement) const
{
    if (Status status = validName(statement.databaseName); !status.ok())
        return status;
    if (statement.dataFile.empty() || statement.logFile.empty())
        return Status::error("The attach names no data file or no log file.");
    std::string dataFile = files::absolutePath(statement.dataFile);
    std::string logFile = files::absolutePath(statement.logFile);
    if (dataFile == logFile)
        return Status::error("The data file and the log file are one file.");
    Status status;
    if (Catalogue::find(m_catalogue, statement.databaseName, status))
        return Status::error(texts::databaseExists(statement.databaseName));
    if (status.code == SqlCode::Error)
        return status;
    LogFileContent log;
    if (status = readLogFile(logFile, log); !status.ok())
        return status;
    if (status = checkDataFile(dataFile, log); !status.ok())
        return status;
    if (status = Catalogue::add(m_catalogue, {statement.databaseName, dataFile, logFile, log.identifier}); !status.ok())
        return status;
    if (status = recordDataFileName(logFile, log, files::fileNameOf(dataFile)); !status.ok())
        Catalogue::remove(m_catalogue, statement.databaseName);
    return status;
}

Status Administration::detach(const std::string& name) const
{
    Status status;
    std::optional<FileLock> lock;
    auto entry = attachedForSoleUse(name, SoleUse::Detach, lock, status);
    if (!entry)
        return status;
    std::string error;
    std::error_code unreadable;
    if (std::filesystem::exists(entry->dataFile, unreadable) && !datafile::settle(entry->dataFile, error))
        return Status::error("Database '" + entry->name + "' cannot be detached: " + error);
    return Catalogue::remove(m_catalogue, entry->name);
}

Status Administration::backup(const std::string& name, const std::string& path) const
{
    Status status;
    auto entry = attached(name, status);
    if (!entry)
        return status;
    if (path.empty())
        return Status::error("The backup names no file.");
    std::optional<FileLock> lock;
    if (!isMasterName(entry->name)) {
        FileLock::Failure failure;
        lock = FileLock::acquire(entry->logFile, FileLock::Mode::Shared, failure);
        if (!lock)
            return lockFailure(failure, entry->name, entry->logFile, "backup");
    }
    std::string error;
    sqlite::Db source = sqlite::open(entry->dataFile, sqlite::OpenMode::ReadWrite, error);
    if (!source)
        return Status::error("Database '" + entry->name + "' cannot be read: " + error);
    std::string target = files::absolutePath(path);
    if (auto owner = Catalogue::databaseUsingFile(m_catalogue, target))
        return Status::error("Cannot back up to '" + path + "': it is a file of the database '" + *owner + "'.");
    std::string temp = platform::fs::createTemporaryBeside(target);
    if (temp.empty())
        return Status::error("Cannot open backup device '" + path + "': " + disk::reasonFor(errno, target) + ".");
    status = backupcopy::copy({source.get(), entry->dataFile, temp, target, entry->name});
    if (status.ok()) {
        // The disk writes the copy while its checksum is taken. Marked last, so the
        // checksum covers every byte the backup holds.
        EarlyFlush flush(temp);
        if (!datafile::markBackup(temp, entry->name, error))
            status = Status::error(error);
    }
    if (!status.ok()) {
        files::removeTemporary(temp);
        const std::string reason = status.errorText;
        status.errorText = texts::backupFailed(entry->name, reason);
        return status; // a Locked one stays so: the same backup may succeed when run again
    }
    // Reported done only once the copy, its name and its folder are on the disk.
    if (!platform::fs::commitTemporary(temp, target, platform::fs::Flush::FileAndFolder))
        return Status::error("Cannot write backup device '" + path + "': " + disk::reasonFor(errno, target) + ".");
    return Status::success();
}

namespace {

Status restoreFailure(const std::string& name, const std::string& reason)
{
    return Status::error(texts::restoreFailed(name, reason));
}

Status damagedBackup(const std::string& path, const std::string& reason)
{
    return Status::error(texts::damagedBackup(path, reason));
}

Status copyFailure(int error, const std::string& path, const Catalogue::Entry& entry)
{
    if (disk::Fault fault = disk::faultOf(error, entry.dataFile); fault != disk::Fault::None)
        return restoreFailure(entry.name, disk::faultText(fault, entry.dataFile));
    return Status::error("RESTORE DATABASE of '" + entry.name + "' cannot read '" + path + "': " + std::strerror(error)
        + ". Nothing was changed.");
}

// SQLite's check of a backup's structure, on a thread of its own beside the copy
// that is made from the backup meanwhile (both read it; the check takes longer), so
// that it costs the restore no time of its own.
class StructureCheckBeside {
public:
    explicit StructureCheckBeside(const std::string& source)
    {
        auto check = [this, source] {
            m_sound = datafile::checkStructure(source, datafile::StructureCheck::Quick, m_damaged, m_finding);
        };
        try {
            m_thread = std::thread(check);
        } catch (const std::system_error&) {
            check(); // no thread to be had: one after the other
        }
    }
    ~StructureCheckBeside() { finish(); }
    StructureCheckBeside(const StructureCheckBeside&) = delete;
    StructureCheckBeside& operator=(const StructureCheckBeside&) = delete;
    // The check's outcome, once it is done: success, or the refusal.
    Status outcome(const std::string& path, const std::string& name)
    {
        finish();
        if (m_sound)
            return Status::success();
        return m_damaged ? damagedBackup(path, m_finding) : restoreFailure(name, m_finding);
    }

private:
    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::thread m_thread;
    bool m_sound = false;
    bool m_damaged = false;
    std::string m_finding;
};

// The backup's bytes copied into `temp`, checked against the checksum they were
// written with, checked by SQLite and stripped of their mark, all before the data
// file is touched. A backup with a checksum has its structure checked while it is
// copied, and the checksum then shows that the copy holds those very bytes; one
// without gets the full integrity check on the copy, its only guard.
Status prepareRestoredCopy(const std::string& source, const std::string& path, const std::string& temp,
    const Catalogue::Entry& entry, const datafile::BackupIdentity& identity)
{
    std::optional<StructureCheckBeside> check;
    if (identity.checksum)
        check.emplace(source);
    if (!files::copyContents(source, temp))
        return copyFailure(errno, path, entry);
    EarlyFlush flush(temp);
    bool damaged = false;
    std::string reason;
    if (identity.checksum && !backupchecksum::matches(temp, *identity.checksum, reason))
        return damagedBackup(path, reason);
    if (check) {
        if (Status status = check->outcome(path, entry.name); !status.ok())
            return status;
    }
    if (!datafile::clearBackupMark(temp, damaged, reason))
        return damaged ? damagedBackup(path, reason) : restoreFailure(entry.name, reason);
    if (!identity.checksum && !datafile::checkStructure(temp, datafile::StructureCheck::Full, damaged, reason))
        return damaged ? damagedBackup(path, reason) : restoreFailure(entry.name, reason);
    if (!files::setJournalFormat(temp, files::JournalFormat::WriteAhead))
        return restoreFailure(entry.name, disk::reasonFor(errno, entry.dataFile));
    return Status::success();
}

} // namespace

Status Administration::restore(const std::string& name, const std::string& path) const
{
    Status status;
    std::optional<FileLock> lock;
    auto entry = attachedForSoleUse(name, SoleUse::Restore, lock, status);
    if (!entry)
        return status;
    std::string source = files::absolutePath(path);
    if (auto owner = Catalogue::databaseUsingFile(m_catalogue, source))
        return Status::error("Cannot restore from '" + path + "': it is a file of the database '" + *owner + "'.");
    std::string error;
    datafile::BackupIdentity identity;
    if (status = checkBackupBelongs(path, source, entry->name, entry->identifier, identity); !status.ok())
        return status;
    std::string temp = platform::fs::createTemporaryBeside(entry->dataFile);
    if (temp.empty())
        return Status::error("RESTORE DATABASE of '" + entry->name + "' cannot create a file beside '" + entry->dataFile
            + "': " + disk::reasonFor(errno, entry->dataFile) + ". Nothing was changed.");
    if (status = prepareRestoredCopy(source, path, temp, *entry, identity); !status.ok()) {
        files::removeTemporary(temp);
        return status;
    }
    // The new data file is the old one's for every account that used it: same owner,
    // group and permission bits (set once the bytes are in, so that a read-only mode
    // does not keep them out).
    if (!platform::fs::takeOwnerAndMode(temp, entry->dataFile)) {
        std::string reason = files::errnoText();
        files::removeTemporary(temp);
        return Status::error("RESTORE DATABASE of '" + entry->name + "' cannot keep the owner, group and mode of '"
            + entry->dataFile + "': " + reason + ". Nothing was changed.");
    }
    // Nothing of the old database may wait in a write-ahead log for the new file.
    if (!datafile::settle(entry->dataFile, error)) {
        files::removeTemporary(temp);
        return restoreFailure(entry->name, error);
    }
    // Reported done only once the new file, its name and its folder are on the disk.
    if (!platform::fs::commitTemporary(temp, entry->dataFile, platform::fs::Flush::FileAndFolder))
        return Status::error(
            "RESTORE DATABASE of '" + entry->name + "' failed: " + disk::reasonFor(errno, entry->dataFile) + ".");
    std::error_code ignored;
    std::filesystem::remove(entry->dataFile + "-wal", ignored);
    std::filesystem::remove(entry->dataFile + "-shm", ignored);
    return checkDataFile(entry->dataFile, {entry->identifier, files::fileNameOf(entry->dataFile)});
}

} // namespace platform::dbserver
