#include "platform/dbserver/Sqlite.h"

#include "platform/dbserver/ServerTexts.h"

#include "platform/dbserver/DiskFault.h"

#include <algorithm>

namespace platform::dbserver::sqlite {
namespace {

std::string_view withoutTrailingBlanks(std::string_view text)
{
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

unsigned char foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

int collate(void*, int lengthA, const void* a, int lengthB, const void* b)
{
    return compareText(std::string_view(static_cast<const char*>(a), static_cast<size_t>(lengthA)),
        std::string_view(static_cast<const char*>(b), static_cast<size_t>(lengthB)));
}

int flagsFor(OpenMode mode)
{
    switch (mode) {
    case OpenMode::ReadWrite:
        return SQLITE_OPEN_READWRITE;
    case OpenMode::Create:
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    case OpenMode::ReadOnly:
    case OpenMode::Immutable:
        return SQLITE_OPEN_READONLY;
    }
    return SQLITE_OPEN_READWRITE;
}

// A file name as a URI, so that immutable=1 can be asked for; % and ? and # escaped.
std::string uriFor(const std::string& path)
{
    std::string uri = "file:";
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?immutable=1";
}

} // namespace

int compareText(std::string_view a, std::string_view b)
{
    a = withoutTrailingBlanks(a);
    b = withoutTrailingBlanks(b);
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        unsigned char ca = foldAscii(static_cast<unsigned char>(a[i]));
        unsigned char cb = foldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string lockedText(std::string_view databaseName) { return texts::locked(databaseName); }

std::string errorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

Db open(const std::string& path, OpenMode mode, std::string& error)
{
    sqlite3* raw = nullptr;
    int flags = flagsFor(mode) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    std::string name = path;
    if (mode == OpenMode::Immutable) {
        flags |= SQLITE_OPEN_URI;
        name = uriFor(path);
    }
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        // A handle for writing that cannot be had may be the disk's doing; a reader's
        // failure says nothing about the disk.
        error = mode == OpenMode::ReadWrite || mode == OpenMode::Create ? disk::reasonFor(raw, path) : errorText(raw);
        return nullptr;
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (sqlite3_create_collation(raw, kTextCollation, SQLITE_UTF8, nullptr, collate) != SQLITE_OK) {
        error = errorText(raw);
        return nullptr;
    }
    return db;
}

bool exec(sqlite3* db, const char* sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error = message ? message : errorText(db);
    sqlite3_free(message);
    return false;
}

Statement prepare(sqlite3* db, std::string_view sql, std::string& error)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
        error = errorText(db);
        return nullptr;
    }
    return Statement(raw);
}

bool bind(sqlite3_stmt* statement, int index, const Value& value)
{
    if (const auto* text = std::get_if<std::string>(&value))
        return sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8)
            == SQLITE_OK;
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return sqlite3_bind_int64(statement, index, *integer) == SQLITE_OK;
    if (const auto* real = std::get_if<double>(&value))
        return sqlite3_bind_double(statement, index, *real) == SQLITE_OK;
    return sqlite3_bind_null(statement, index) == SQLITE_OK;
}

Value column(sqlite3_stmt* statement, int index)
{
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, index);
    case SQLITE_NULL:
        return Null{};
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
        int length = sqlite3_column_bytes(statement, index);
        return text ? std::string(text, static_cast<size_t>(length)) : std::string();
    }
    }
}

std::optional<std::string> queryText(sqlite3* db, std::string_view sql, const Row& parameters, std::string& error)
{
    error.clear();
    Statement statement = prepare(db, sql, error);
    if (!statement)
        return std::nullopt;
    for (size_t i = 0; i < parameters.size(); ++i)
        bind(statement.get(), static_cast<int>(i + 1), parameters[i]);
    int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW)
        return toText(column(statement.get(), 0));
    if (rc != SQLITE_DONE)
        error = errorText(db);
    return std::nullopt;
}

} // namespace platform::dbserver::sqlite
