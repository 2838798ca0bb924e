#include "platform/dbserver/DataFile.h"

#include "platform/dbserver/DiskFault.h"
#include "platform/dbserver/LogFile.h"

#include <string_view>
#include <utility>

namespace platform::dbserver::datafile {
namespace {

// The mark's table as the server defines it, and as it defined it before backups
// carried a checksum: a backup's catalogue of tables holds exactly one of these.
constexpr std::string_view kMarkDefinition = "CREATE TABLE sysbackupinfo (name TEXT NOT NULL, checksum TEXT)";
constexpr std::string_view kNameOnlyMarkDefinition = "CREATE TABLE sysbackupinfo (name TEXT NOT NULL)";

// Where the mark's row stands in the open file: the root page of its table and the
// page size, set in `place`. False, `place` untouched, when the file cannot say.
bool findMarkPage(sqlite3* db, backupchecksum::Place& place)
{
    std::string ignored;
    auto root = sqlite::queryText(
        db, "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'sysbackupinfo'", {}, ignored);
    auto pageSize = root ? sqlite::queryText(db, "PRAGMA page_size", {}, ignored) : std::nullopt;
    if (!pageSize || root->empty() || pageSize->empty())
        return false;
    place.rootPage = std::strtoll(root->c_str(), nullptr, 10);
    place.pageSize = std::strtoll(pageSize->c_str(), nullptr, 10);
    return true;
}

// The mark's row names the database and holds the checksum; a placeholder of the
// checksum's length goes in first, so that the row keeps its place on its page
// when the checksum is written over it.
bool writeMark(
    const std::string& path, const std::string& databaseName, backupchecksum::Place& place, std::string& error)
{
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::ReadWrite, error);
    if (!db)
        return false;
    sqlite::Statement insert;
    std::string ignored;
    // The copy is a temporary file nobody else has open: no journal is needed for it.
    bool ok = sqlite::exec(db.get(),
                  "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN; DROP TABLE IF EXISTS sysbackupinfo", ignored)
        && sqlite::exec(db.get(), std::string(kMarkDefinition).c_str(), ignored)
        && (insert = sqlite::prepare(db.get(), "INSERT INTO sysbackupinfo (name, checksum) VALUES (?, ?)", ignored))
        && sqlite::bind(insert.get(), 1, databaseName) && sqlite::bind(insert.get(), 2, place.characters)
        && sqlite3_step(insert.get()) == SQLITE_DONE && sqlite::exec(db.get(), "COMMIT", ignored);
    if (!ok || !findMarkPage(db.get(), place)) {
        error = disk::reasonFor(db.get(), path);
        return false;
    }
    return true;
}

backupchecksum::Place checksumPlace(sqlite3* db, std::string checksum)
{
    backupchecksum::Place place;
    place.characters = std::move(checksum);
    // A mark that cannot say where its checksum stands keeps a place that matches nothing.
    findMarkPage(db, place);
    return place;
}

// The forms of a backup's mark. Damaged: any other, so that no single damaged place
// (a byte of the definition, of a name, of the row) makes a mark with a checksum read
// as an older one, which would turn the checksum's check off.
enum class MarkForm { None, NameOnly, Checksummed, Damaged };

// Which form the file's mark has, told by every place that names it in the catalogue
// of tables: its entry's name, its table's name and its definition. An entry where any
// of them names the mark but not all do as the server writes them, an entry of any
// other definition, or two entries, are a damaged mark; none at all is a backup made
// before backups carried names. nullopt when the catalogue cannot be read.
std::optional<MarkForm> markFormOf(sqlite3* db)
{
    std::string error;
    sqlite::Statement entries = sqlite::prepare(db,
        "SELECT type = 'table' AND name = 'sysbackupinfo' AND tbl_name = 'sysbackupinfo', sql FROM sqlite_master "
        "WHERE name LIKE '%sysbackupinfo%' OR tbl_name LIKE '%sysbackupinfo%' OR sql LIKE '%sysbackupinfo%'",
        error);
    if (!entries)
        return std::nullopt;
    int count = 0;
    MarkForm form = MarkForm::None;
    int rc;
    while ((rc = sqlite3_step(entries.get())) == SQLITE_ROW) {
        const bool named = sqlite3_column_int(entries.get(), 0) == 1;
        const std::string definition = toText(sqlite::column(entries.get(), 1));
        form = !named                               ? MarkForm::Damaged
            : definition == kMarkDefinition         ? MarkForm::Checksummed
            : definition == kNameOnlyMarkDefinition ? MarkForm::NameOnly
                                                    : MarkForm::Damaged;
        ++count;
    }
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return count > 1 ? MarkForm::Damaged : form;
}

// The name and the checksum's place of a mark with a checksum: its one row, the
// checksum 16 characters; nullopt for any other row or rows.
std::optional<std::pair<std::string, backupchecksum::Place>> checksummedMark(sqlite3* db)
{
    std::string error;
    sqlite::Statement row = sqlite::prepare(db, "SELECT name, checksum FROM sysbackupinfo LIMIT 2", error);
    if (!row || sqlite3_step(row.get()) != SQLITE_ROW)
        return std::nullopt;
    std::string name = toText(sqlite::column(row.get(), 0));
    backupchecksum::Place place = checksumPlace(db, toText(sqlite::column(row.get(), 1)));
    if (place.characters.size() != 16 || sqlite3_step(row.get()) != SQLITE_DONE)
        return std::nullopt;
    return std::pair(std::move(name), std::move(place));
}

bool isDamage(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

// The check's first finding without the heading SQLite puts before it.
std::string firstFinding(std::string verdict)
{
    constexpr std::string_view heading = "*** in database main ***\n";
    if (verdict.rfind(heading, 0) == 0)
        verdict.erase(0, heading.size());
    return verdict.substr(0, verdict.find('\n'));
}

} // namespace

std::optional<std::string> identifier(sqlite3* db, bool* readFailure)
{
    std::string error;
    auto id = sqlite::queryText(db, "SELECT identifier FROM sysfileinfo LIMIT 1", {}, error);
    if (readFailure) {
        // No such table (another SQLite file) or no database at all: no identity.
        const int code = sqlite3_errcode(db) & 0xff;
        *readFailure = !id && !error.empty() && code != SQLITE_ERROR && code != SQLITE_NOTADB;
    }
    if (!id || id->empty())
        return std::nullopt;
    return id;
}

std::optional<std::string> identifierOfFile(const std::string& path, std::string& error)
{
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::Immutable, error);
    if (!db)
        return std::nullopt;
    return identifier(db.get());
}

bool markBackup(const std::string& path, const std::string& databaseName, std::string& error)
{
    backupchecksum::Place place;
    place.characters = newIdentifier().substr(0, 16);
    if (place.characters.size() != 16) {
        error = "no random placeholder can be made for the backup's checksum";
        return false;
    }
    // The handle is closed before the checksum is written: a descriptor of the file
    // that closes while SQLite has it open would drop SQLite's locks on it.
    return writeMark(path, databaseName, place, error) && backupchecksum::seal(path, place, error);
}

std::optional<BackupIdentity> backupIdentityOfFile(const std::string& path, std::string& error)
{
    error.clear();
    std::string notOpened;
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::Immutable, notOpened);
    if (!db)
        return std::nullopt;
    bool readFailure = false;
    auto id = identifier(db.get(), &readFailure);
    if (!id) {
        if (readFailure)
            error = sqlite::errorText(db.get());
        return std::nullopt;
    }
    BackupIdentity identity{*id, std::nullopt, std::nullopt};
    const std::optional<MarkForm> form = markFormOf(db.get());
    std::string ignored;
    switch (form.value_or(MarkForm::Damaged)) {
    case MarkForm::None:
        return identity;
    case MarkForm::NameOnly:
        identity.databaseName = sqlite::queryText(db.get(), "SELECT name FROM sysbackupinfo LIMIT 1", {}, ignored);
        return identity;
    case MarkForm::Checksummed:
        if (auto mark = checksummedMark(db.get())) {
            identity.databaseName = std::move(mark->first);
            identity.checksum = std::move(mark->second);
            return identity;
        }
        break;
    case MarkForm::Damaged:
        break;
    }
    error = form ? "its backup mark is not in a form the server writes" : sqlite::errorText(db.get());
    return std::nullopt;
}

bool clearBackupMark(const std::string& path, bool& damaged, std::string& error)
{
    damaged = false;
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::ReadWrite, error);
    if (!db)
        return false;
    std::string ignored;
    if (sqlite::exec(
            db.get(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; DROP TABLE IF EXISTS sysbackupinfo", ignored))
        return true;
    damaged = isDamage(sqlite3_errcode(db.get()) & 0xff);
    error = damaged ? ignored : disk::reasonFor(db.get(), path);
    return false;
}

bool checkStructure(const std::string& path, StructureCheck check, bool& damaged, std::string& error)
{
    damaged = false;
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::Immutable, error);
    if (!db)
        return false;
    std::string ignored;
    // Mapped rather than read page by page, the check runs at the speed of memory.
    sqlite::exec(db.get(), "PRAGMA mmap_size=2147418112", ignored);
    auto verdict = sqlite::queryText(
        db.get(), check == StructureCheck::Quick ? "PRAGMA quick_check(1)" : "PRAGMA integrity_check(1)", {}, ignored);
    if (verdict == "ok")
        return true;
    damaged = verdict.has_value() || isDamage(sqlite3_errcode(db.get()) & 0xff);
    error = verdict ? firstFinding(*verdict) : ignored;
    return false;
}

bool settle(const std::string& path, std::string& error)
{
    sqlite::Db db = sqlite::open(path, sqlite::OpenMode::ReadWrite, error);
    if (!db)
        return false;
    // Costs an fsync only when the log holds frames the data file lacks.
    if (sqlite::exec(db.get(), "PRAGMA wal_checkpoint(TRUNCATE)", error))
        return true;
    error = disk::reasonFor(db.get(), path);
    return false;
}

} // namespace platform::dbserver::datafile
