#include "platform/dbserver/Administration.h"

#include "platform/dbserver/DataFile.h"
#include "platform/dbserver/FileLock.h"
#include "platform/dbserver/Files.h"
#include "platform/dbserver/LogFile.h"
#include "platform/dbserver/Sqlite.h"
#include "platform/fs/AtomicFile.h"
#include "platform/text/Gbk.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace platform::dbserver {
namespace {

constexpr size_t kMaxNameBytes = 128;

bool isMasterName(std::string_view name) { return sqlite::compareText(name, Catalogue::kMasterName) == 0; }

Status validName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameBytes)
        return Status::error("The database name is empty or longer than 128 bytes.");
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f)
            return Status::error("The database name holds a control character.");
    }
    // Names are told apart as the server compares text: blanks only would be the
    // empty name. The server's text is UTF-8 and the programs' GBK: a name must be
    // text that the programs can hold, not bytes that are neither.
    if (sqlite::compareText(name, "") == 0)
        return Status::error("The database name holds blanks only.");
    if (!platform::text::tryUtf8ToGbk(name))
        return Status::error("The database name holds bytes that are not GBK text.");
    return Status::success();
}

Status inUse(const std::string& name, std::string_view action)
{
    return Status::error("Exclusive access to database '" + name + "' could not be obtained for the "
        + std::string(action) + " because it is in use.");
}

Status lockFailure(
    FileLock::Failure failure, const std::string& name, const std::string& logFile, std::string_view action)
{
    if (failure == FileLock::Failure::InUse)
        return inUse(name, action);
    return Status::error("The log file '" + logFile + "' of database '" + name + "' cannot be opened.");
}

// The log file as the attach reads it: its text, tied to the data file by name.
Status readLogFile(const std::string& logFile, LogFileContent& content)
{
    FileLock::Failure failure;
    auto lock = FileLock::acquire(logFile, FileLock::Mode::Shared, failure);
    if (!lock)
        return Status::error("The log file '" + logFile + "' cannot be opened.");
    auto text = lock->read(kLogFileMaxBytes + 1);
    auto parsed = text ? parseLogFile(*text) : std::nullopt;
    if (!parsed)
        return Status::error("The file '" + logFile + "' is not a log file of this server.");
    content = *parsed;
    return Status::success();
}

// The data file of an attach: it opens as a database of this server, carries the
// identifier of its log file, and is switched to write-ahead logging. Its name is not
// compared with the one the log file records: a renamed copy belongs to its log file
// by the identifier alone.
Status checkDataFile(const std::string& dataFile, const LogFileContent& log)
{
    std::string error;
    if (!std::filesystem::is_regular_file(dataFile))
        return Status::error("The data file '" + dataFile + "' does not exist.");
    sqlite::Db db = sqlite::open(dataFile, sqlite::OpenMode::ReadWrite, error);
    if (!db)
        return Status::error("The data file '" + dataFile + "' cannot be opened: " + error);
    auto id = datafile::identifier(db.get());
    if (!id)
        return Status::error("The file '" + dataFile + "' is not a data file of this server.");
    if (*id != log.identifier)
        return Status::error("The data file '" + dataFile + "' and the log file do not belong together.");
    if (!sqlite::exec(db.get(), "PRAGMA journal_mode=WAL", error))
        return Status::error("The data file '" + dataFile + "' cannot be opened for writing: " + error);
    return Status::success();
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
        return Status::error("Cannot write the log file '" + logFile + "': " + files::errnoText());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    bool written = fd >= 0 && platform::fs::writeAll(fd, formatLogFile({log.identifier, dataFileName}));
    written = (fd >= 0 && ::close(fd) == 0) && written;
    if (!written || !platform::fs::takeOwnerAndMode(temp, logFile)) {
        std::string reason = files::errnoText();
        ::unlink(temp.c_str());
        return Status::error("Cannot write the log file '" + logFile + "' with its owner, group and mode: " + reason);
    }
    if (!platform::fs::commitTemporary(temp, logFile, platform::fs::Flush::FileAndFolder))
        return Status::error("Cannot write the log file '" + logFile + "': " + files::errnoText());
    return Status::success();
}

// The backup API copies a consistent picture of the source while writers go on.
Status copyPageByPage(sqlite3* source, const std::string& destination)
{
    std::string error;
    sqlite::Db target = sqlite::open(destination, sqlite::OpenMode::ReadWrite, error);
    if (!target || !sqlite::exec(target.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", error))
        return Status::error(error);
    sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source, "main");
    if (!backup)
        return Status::error(sqlite::errorText(target.get()));
    int rc;
    do {
        rc = sqlite3_backup_step(backup, -1);
    } while (rc == SQLITE_OK);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return Status::error(sqlite::errorText(target.get()));
    // The copy stands alone: no write-ahead log is looked for beside a backup file.
    if (!sqlite::exec(target.get(), "PRAGMA journal_mode=DELETE", error))
        return Status::error(error);
    return Status::success();
}

// Whether every frame of the write-ahead log is in the data file, as a passive
// checkpoint on a second handle reports it.
bool fullyCheckpointed(const std::string& dataFile)
{
    std::string error;
    sqlite::Db db = sqlite::open(dataFile, sqlite::OpenMode::ReadWrite, error);
    // A handle sees the log only once it has read the file.
    if (!db || !sqlite::exec(db.get(), "SELECT count(*) FROM sqlite_master", error))
        return false;
    int logFrames = -1;
    int checkpointed = -1;
    int rc = sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_PASSIVE, &logFrames, &checkpointed);
    return rc == SQLITE_OK && logFrames >= 0 && logFrames == checkpointed;
}

// The fast way: while the source's write lock keeps every writer out and the log
// holds nothing the data file lacks, the data file alone is a consistent picture,
// copied in the kernel at the speed of a plain file copy. Readers go on meanwhile;
// writers wait (busy timeout) for the length of the copy. False when the picture
// cannot be had so (a reader holding an old snapshot, a file not in WAL mode).
bool copyWholeFile(sqlite3* source, const std::string& dataFile, const std::string& destination, Status& status)
{
    std::string error;
    if (!sqlite::exec(source, "BEGIN IMMEDIATE", error))
        return false;
    bool copied = fullyCheckpointed(dataFile) && files::copyContentsInChild(dataFile, destination);
    sqlite::exec(source, "ROLLBACK", error);
    if (!copied)
        return false;
    // Mark the copy as a rollback-journal file, so it stands alone without a log.
    status = files::setJournalFormat(destination, files::JournalFormat::Rollback)
        ? Status::success()
        : Status::error("Cannot write '" + destination + "'.");
    return true;
}

Status copyDatabase(sqlite3* source, const std::string& dataFile, const std::string& destination)
{
    Status status;
    if (copyWholeFile(source, dataFile, destination, status))
        return status;
    return copyPageByPage(source, destination);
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
        return Status::error("Database '" + statement.databaseName + "' already exists.");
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
    if (std::filesystem::exists(entry->dataFile) && !datafile::settle(entry->dataFile, error))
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
        return Status::error("Cannot open backup device '" + path + "': " + files::errnoText());
    status = copyDatabase(source.get(), entry->dataFile, temp);
    std::string markError;
    if (status.ok() && !datafile::markBackup(temp, entry->name, markError))
        status = Status::error(markError);
    if (!status.ok()) {
        ::unlink(temp.c_str());
        return Status::error("BACKUP DATABASE of '" + entry->name + "' failed: " + status.errorText);
    }
    // Reported done only once the copy, its name and its folder are on the disk.
    if (!platform::fs::commitTemporary(temp, target, platform::fs::Flush::FileAndFolder))
        return Status::error("Cannot write backup device '" + path + "': " + files::errnoText());
    return Status::success();
}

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
    auto identity = datafile::backupIdentityOfFile(source, error);
    if (!identity)
        return Status::error("The file '" + path + "' is not a backup of a database of this server.");
    // Copies of one database share its identifier: the name the backup carries tells them apart.
    if (identity->identifier != entry->identifier
        || (identity->databaseName && sqlite::compareText(*identity->databaseName, entry->name) != 0))
        return Status::error(
            "The backup set holds a backup of a database other than the existing '" + entry->name + "' database.");
    std::string temp = platform::fs::createTemporaryBeside(entry->dataFile);
    if (temp.empty())
        return Status::error("RESTORE DATABASE of '" + entry->name + "' cannot create a file beside '" + entry->dataFile
            + "': " + files::errnoText());
    if (!files::copyContents(source, temp) || !datafile::clearBackupMark(temp, error)
        || !files::setJournalFormat(temp, files::JournalFormat::WriteAhead)) {
        ::unlink(temp.c_str());
        return Status::error("RESTORE DATABASE of '" + entry->name + "' cannot read '" + path + "'.");
    }
    // The new data file is the old one's for every account that used it: same owner,
    // group and permission bits (set once the bytes are in, so that a read-only mode
    // does not keep them out).
    if (!platform::fs::takeOwnerAndMode(temp, entry->dataFile)) {
        std::string reason = files::errnoText();
        ::unlink(temp.c_str());
        return Status::error("RESTORE DATABASE of '" + entry->name + "' cannot keep the owner, group and mode of '"
            + entry->dataFile + "': " + reason + ". Nothing was changed.");
    }
    // Nothing of the old database may wait in a write-ahead log for the new file.
    if (!datafile::settle(entry->dataFile, error)) {
        ::unlink(temp.c_str());
        return Status::error("RESTORE DATABASE of '" + entry->name + "' failed: " + error);
    }
    // Reported done only once the new file, its name and its folder are on the disk.
    if (!platform::fs::commitTemporary(temp, entry->dataFile, platform::fs::Flush::FileAndFolder))
        return Status::error("RESTORE DATABASE of '" + entry->name + "' failed: " + files::errnoText());
    std::error_code ignored;
    std::filesystem::remove(entry->dataFile + "-wal", ignored);
    std::filesystem::remove(entry->dataFile + "-shm", ignored);
    return checkDataFile(entry->dataFile, {entry->identifier, files::fileNameOf(entry->dataFile)});
}

} // namespace platform::dbserver
