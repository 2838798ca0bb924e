#include "platform/dbserver/AttachChecks.h"

#include "platform/dbserver/DataFile.h"
#include "platform/dbserver/DiskFault.h"
#include "platform/dbserver/FileLock.h"
#include "platform/dbserver/ServerTexts.h"
#include "platform/dbserver/Sqlite.h"
#include "platform/text/Gbk.h"

#include <filesystem>
#include <system_error>

namespace platform::dbserver {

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

namespace {

// Where an attach expects a file: a folder or a device (/dev/zero) of that name is
// not one, whatever it reads as.
Status checkRegularFile(const std::string& path, std::string_view role)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        return Status::error("The " + std::string(role) + " '" + path + "' does not exist.");
    if (!std::filesystem::is_regular_file(status))
        return Status::error("The " + std::string(role) + " '" + path + "' is not a regular file.");
    return Status::success();
}

} // namespace

// The log file as the attach reads it: its text, tied to the data file by name.
Status readLogFile(const std::string& logFile, LogFileContent& content)
{
    if (Status status = checkRegularFile(logFile, "log file"); !status.ok())
        return status;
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
Status checkDataFile(const std::string& dataFile, const LogFileContent& log, DataFileUse use)
{
    if (Status status = checkRegularFile(dataFile, "data file"); !status.ok())
        return status;
    std::string error;
    const bool writing = use == DataFileUse::Attach;
    sqlite::Db db = sqlite::open(dataFile, writing ? sqlite::OpenMode::ReadWrite : sqlite::OpenMode::ReadOnly, error);
    if (!db)
        return Status::error("The data file '" + dataFile + "' cannot be opened: " + error);
    bool readFailure = false;
    auto id = datafile::identifier(db.get(), &readFailure);
    if (readFailure)
        return Status::error(
            "The data file '" + dataFile + "' cannot be read: " + disk::reasonFor(db.get(), dataFile) + ".");
    if (!id)
        return Status::error("The file '" + dataFile + "' is not a data file of this server.");
    if (*id != log.identifier)
        return Status::error("The data file '" + dataFile + "' and the log file do not belong together.");
    if (writing && !sqlite::exec(db.get(), "PRAGMA journal_mode=WAL", error))
        return Status::error("The data file '" + dataFile
            + "' cannot be opened for writing: " + disk::reasonFor(db.get(), dataFile) + ".");
    return Status::success();
}

Status checkBackupBelongs(const std::string& path, const std::string& source, const std::string& name,
    const std::string& identifier, datafile::BackupIdentity& identity)
{
    std::string error;
    auto found = datafile::backupIdentityOfFile(source, error);
    if (!found && !error.empty())
        return Status::error(texts::damagedBackup(path, error));
    if (!found)
        return Status::error(texts::notABackup(path));
    if (found->identifier != identifier
        || (found->databaseName && sqlite::compareText(*found->databaseName, name) != 0))
        return Status::error(texts::foreignBackup(name));
    identity = std::move(*found);
    return Status::success();
}

} // namespace platform::dbserver
