#include "platform/dbserver/EmbeddedConnection.h"

#include "platform/dbserver/AdminStatement.h"
#include "platform/dbserver/Administration.h"
#include "platform/dbserver/Catalogue.h"
#include "platform/dbserver/DataFile.h"
#include "platform/dbserver/DiskFault.h"
#include "platform/dbserver/Instance.h"
#include "platform/dbserver/LogFile.h"
#include "platform/dbserver/ServerTexts.h"
#include "platform/dbserver/SqlText.h"
#include "platform/text/Gbk.h"

#include <cstring>

namespace platform::dbserver {
namespace {

using platform::text::equalsIgnoringAsciiCase;

bool isProtectedTable(const char* table, bool master)
{
    if (!table)
        return false;
    if (master)
        return sqlite3_stricmp(table, "sysdatabases") == 0 || sqlite3_stricmp(table, "syslogins") == 0;
    return sqlite3_stricmp(table, datafile::kIdentityTable) == 0;
}

// What the programs' SQL may not do: reach other files (ATTACH), change the
// catalogue or a database's identity, or read the login hashes.
int authorize(void* master, int action, const char* first, const char* second, const char*, const char*)
{
    bool isMaster = master != nullptr;
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
        return isProtectedTable(first, isMaster) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_ALTER_TABLE:
        return isProtectedTable(second, isMaster) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_READ:
        if (isMaster && first && sqlite3_stricmp(first, "syslogins") == 0 && second
            && sqlite3_stricmp(second, "password") == 0)
            return SQLITE_IGNORE;
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

bool isBlankOrSemicolon(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';'; }

bool onlyCommentsLeft(sqlite3* db, const char* tail)
{
    while (*tail && isBlankOrSemicolon(*tail))
        ++tail;
    if (!*tail)
        return true;
    sqlite3_stmt* next = nullptr;
    int rc = sqlite3_prepare_v2(db, tail, -1, &next, nullptr);
    bool empty = rc == SQLITE_OK && next == nullptr;
    sqlite3_finalize(next);
    return empty;
}

std::vector<std::string> columnNames(sqlite3_stmt* statement)
{
    std::vector<std::string> names;
    int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(statement, i);
        names.emplace_back(name ? name : "");
    }
    return names;
}

// A cell of the statement's current row, read from SQLite's buffer. The kind is read
// before the value: reading a value may convert the cell.
ResultRow::Cell sqliteCell(const void* source, std::size_t column)
{
    using Kind = ResultRow::Kind;
    auto* statement = static_cast<sqlite3_stmt*>(const_cast<void*>(source));
    const int index = static_cast<int>(column);
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
        return {Kind::Integer, sqlite3_column_int64(statement, index), 0, {}};
    case SQLITE_FLOAT:
        return {Kind::Real, 0, sqlite3_column_double(statement, index), {}};
    case SQLITE_NULL:
        return {};
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
        if (!text)
            return {Kind::Text, 0, 0, {}};
        return {
            Kind::Text, 0, 0, std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)))};
    }
    }
}

} // namespace

std::unique_ptr<EmbeddedConnection> EmbeddedConnection::open(const ConnectOptions& options, Status& status)
{
    std::string error;
    auto folder = Instance::locate(options.serverName, error);
    if (!folder) {
        status = Status::error(error);
        return nullptr;
    }
    std::unique_ptr<EmbeddedConnection> impl(new EmbeddedConnection);
    impl->m_catalogue = Catalogue::pathIn(*folder);
    status = Catalogue::checkLogin(impl->m_catalogue, options.login, options.password);
    if (!status.ok())
        return nullptr;
    bool master = options.database.empty() || sqlite::compareText(options.database, Catalogue::kMasterName) == 0;
    status = master ? impl->openMaster(impl->m_catalogue) : impl->openDatabase(impl->m_catalogue, options.database);
    if (!status.ok())
        return nullptr;
    return impl;
}

EmbeddedConnection::~EmbeddedConnection()
{
    if (m_db && inTransaction())
        rollback();
}

Status EmbeddedConnection::openMaster(const std::string& catalogue)
{
    std::string error;
    m_db = sqlite::open(catalogue, sqlite::OpenMode::ReadWrite, error);
    if (!m_db)
        return Status::error("The master database cannot be opened: " + error);
    m_master = true;
    m_databaseName = std::string(Catalogue::kMasterName);
    sqlite3_set_authorizer(m_db.get(), authorize, this);
    return Status::success();
}

Status EmbeddedConnection::openDatabase(const std::string& catalogue, const std::string& name)
{
    Status status;
    auto entry = Catalogue::find(catalogue, name, status);
    if (!entry) {
        if (status.code == SqlCode::Error)
            return status;
        return Status::error(texts::databaseMissing(name));
    }
    FileLock::Failure failure;
    m_lock = FileLock::acquire(entry->logFile, FileLock::Mode::Shared, failure);
    if (!m_lock) {
        if (failure == FileLock::Failure::InUse)
            return Status::error("Database '" + entry->name + "' is being restored or detached.");
        return Status::error("The log file of database '" + entry->name + "' cannot be opened.");
    }
    auto text = m_lock->read(kLogFileMaxBytes + 1);
    auto log = text ? parseLogFile(*text) : std::nullopt;
    if (!log || log->identifier != entry->identifier)
        return Status::error("The log file of database '" + entry->name + "' does not belong to it.");
    std::string error;
    m_db = sqlite::open(entry->dataFile, sqlite::OpenMode::ReadWrite, error);
    if (!m_db)
        return Status::error("Database '" + entry->name + "' cannot be opened: " + error);
    // Reading a database in WAL mode needs room for its "-shm" beside the data file:
    // a full or read-only disk shows up here first, and is told as such.
    bool readFailure = false;
    if (datafile::identifier(m_db.get(), &readFailure) != entry->identifier) {
        if (readFailure)
            return Status::error("Database '" + entry->name
                + "' cannot be opened: " + disk::reasonFor(m_db.get(), entry->dataFile) + ".");
        return Status::error("The data file of database '" + entry->name + "' does not belong to it.");
    }
    if (!sqlite::exec(m_db.get(), "PRAGMA journal_mode=WAL", error))
        return Status::error(
            "Database '" + entry->name + "' cannot be opened: " + disk::reasonFor(m_db.get(), entry->dataFile) + ".");
    m_databaseName = entry->name;
    sqlite3_set_authorizer(m_db.get(), authorize, nullptr);
    return Status::success();
}

Status EmbeddedConnection::runAdministrative(const AdminStatement& statement)
{
    return Administration(m_catalogue).run(statement);
}

Status EmbeddedConnection::beginIfWriting(sqlite3_stmt* statement)
{
    if (m_autoCommit || sqlite3_stmt_readonly(statement) || inTransaction())
        return Status::success();
    std::string error;
    if (!sqlite::exec(m_db.get(), "BEGIN IMMEDIATE", error))
        return failure();
    return Status::success();
}

Status EmbeddedConnection::failure() const
{
    const int code = sqlite3_errcode(m_db.get()) & 0xff;
    if (code == SQLITE_BUSY)
        return Status::locked(sqlite::lockedText(m_databaseName));
    return Status::error(disk::reasonFor(m_db.get()));
}

Status EmbeddedConnection::runStatement(
    std::string_view sql, const Row& parameters, ResultSet* rows, bool emptyIsNotFound, const RowSink* sink)
{
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(m_db.get(), sql.data(), static_cast<int>(sql.size()), &raw, &tail) != SQLITE_OK)
        return failure();
    sqlite::Statement statement(raw);
    if (!statement)
        return Status::success();
    std::string rest(tail, static_cast<size_t>(sql.data() + sql.size() - tail));
    if (!onlyCommentsLeft(m_db.get(), rest.c_str()))
        return Status::error("Only one statement is run at a time.");
    int expected = sqlite3_bind_parameter_count(statement.get());
    if (static_cast<size_t>(expected) != parameters.size())
        return Status::error("The statement takes " + std::to_string(expected) + " values, "
            + std::to_string(parameters.size()) + " were bound.");
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (!sqlite::bind(statement.get(), static_cast<int>(i + 1), parameters[i]))
            return Status::error(sqlite::errorText(m_db.get()));
    }
    if (Status status = beginIfWriting(statement.get()); !status.ok())
        return status;
    std::vector<Row> collected;
    int columns = sqlite3_column_count(statement.get());
    int rc;
    std::int64_t handed = 0;
    const ResultRow current(statement.get(), sqliteCell, static_cast<std::size_t>(columns));
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        if (sink) {
            (*sink)(current);
            ++handed;
            continue;
        }
        Row row;
        row.reserve(static_cast<size_t>(columns));
        for (int i = 0; i < columns; ++i)
            row.push_back(sqlite::column(statement.get(), i));
        collected.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        return failure();
    if (columns > 0) {
        m_rowsAffected = sink ? handed : static_cast<std::int64_t>(collected.size());
        bool empty = sink ? handed == 0 : collected.empty();
        if (rows)
            *rows = ResultSet(columnNames(statement.get()), std::move(collected));
        return empty && emptyIsNotFound ? Status::notFound() : Status::success();
    }
    if (changesRows(sql)) {
        m_rowsAffected = sqlite3_changes64(m_db.get());
        if (m_rowsAffected == 0)
            return Status::notFound();
    }
    return Status::success();
}

Status EmbeddedConnection::commit()
{
    std::string error;
    if (inTransaction() && !sqlite::exec(m_db.get(), "COMMIT", error))
        return failure();
    return Status::success();
}

Status EmbeddedConnection::rollback()
{
    std::string error;
    if (inTransaction() && !sqlite::exec(m_db.get(), "ROLLBACK", error))
        return failure();
    return Status::success();
}

} // namespace platform::dbserver
