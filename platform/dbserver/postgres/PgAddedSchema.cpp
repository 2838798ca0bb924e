#include "platform/dbserver/postgres/PgAddedSchema.h"

#include "platform/dbserver/Sqlite.h"
#include "platform/dbserver/postgres/SqlTokenizer.h"

namespace platform::dbserver::postgres {
namespace {

constexpr const char* kSchema = "CREATE SCHEMA IF NOT EXISTS foh_schema";
constexpr const char* kTable = "CREATE TABLE IF NOT EXISTS foh_schema.added (seq bigserial PRIMARY KEY, "
                               "type text NOT NULL, name text NOT NULL, sql text NOT NULL)";

bool recordsExist(const Session& session, Status& status)
{
    Result exists = session.run("SELECT to_regclass('foh_schema.added') IS NOT NULL", {});
    if (!succeeded(exists)) {
        status = failedStatus(session, exists);
        return false;
    }
    status = Status::success();
    return std::string_view(PQgetvalue(exists.get(), 0, 0)) == "t";
}

} // namespace

std::optional<SchemaChange> schemaChangeOf(std::string_view sql)
{
    std::string error;
    auto tokens = tokenize(sql, error);
    if (!tokens)
        return std::nullopt;
    std::vector<const Token*> words;
    for (const Token& token : *tokens) {
        if (token.kind != TokenKind::Blank && token.kind != TokenKind::Comment)
            words.push_back(&token);
    }
    std::size_t at = 0;
    auto wordIs = [&](std::string_view word) { return at < words.size() && equalsWord(*words[at], word); };
    SchemaChange change;
    if (wordIs("CREATE"))
        change.kind = SchemaChange::Kind::Create;
    else if (wordIs("DROP"))
        change.kind = SchemaChange::Kind::Drop;
    else if (wordIs("ALTER"))
        change.kind = SchemaChange::Kind::Alter;
    else
        return std::nullopt;
    const bool create = change.kind == SchemaChange::Kind::Create;
    ++at;
    if (change.kind != SchemaChange::Kind::Alter) {
        if (wordIs("TEMP") || wordIs("TEMPORARY"))
            return std::nullopt;
        if (create && wordIs("UNIQUE"))
            ++at;
    }
    // Every ALTER of these too: one the embedded engine has no form of fails the replay,
    // and with it the backup, rather than being left out of it. An ALTER of another kind
    // (of the database, a role, a sequence) is not of the files' schema.
    for (std::string_view type : {"TABLE", "INDEX", "VIEW", "TRIGGER"}) {
        if (wordIs(type)) {
            change.type = asciiLower(type);
            break;
        }
    }
    if (change.type.empty())
        return std::nullopt;
    ++at;
    if (wordIs("IF")) {
        ++at;
        if (create && wordIs("NOT"))
            ++at;
        if (!wordIs("EXISTS"))
            return std::nullopt;
        change.ifNotExists = create;
        ++at;
    }
    // A name with its schema before it ("main.t") is the part after the dot.
    if (at + 2 < words.size() && words[at + 1]->kind == TokenKind::Operator && words[at + 1]->source == ".")
        at += 2;
    if (at >= words.size())
        return std::nullopt;
    const Token& name = *words[at];
    if (name.kind == TokenKind::QuotedIdentifier || name.kind == TokenKind::String)
        change.name = name.text;
    else if (name.kind == TokenKind::Word)
        change.name = std::string(name.source);
    else
        return std::nullopt;
    return change;
}

Status madeInThisTransaction(const Session& session, const SchemaChange& change, bool& made)
{
    // The catalogue's row of the object is this transaction's own when it made it (SQLite's
    // names are alike whatever the case of their letters). A row it changed otherwise
    // counts as made too: a record too many is replayed as a CREATE ... IF NOT EXISTS that
    // makes nothing.
    const char* query = change.type == "trigger"
        ? "SELECT count(*) FROM pg_trigger WHERE lower(tgname::text) = lower($1) AND xmin = "
          "pg_current_xact_id()::xid"
        : "SELECT count(*) FROM pg_class WHERE relnamespace = current_schema()::regnamespace AND "
          "lower(relname::text) = lower($1) AND xmin = pg_current_xact_id()::xid";
    Result found = session.run(query, {change.name});
    if (!succeeded(found))
        return failedStatus(session, found);
    made = std::string_view(PQgetvalue(found.get(), 0, 0)) != "0";
    return Status::success();
}

Status recordSchemaChange(const Session& session, const SchemaChange& change, std::string_view sql)
{
    if (Status status = runChecked(session, kSchema); !status.ok())
        return status;
    if (Status status = runChecked(session, kTable); !status.ok())
        return status;
    return runChecked(session, "INSERT INTO foh_schema.added (type, name, sql) VALUES ($1, $2, $3)",
        {change.type, change.name, std::string(sql)});
}

Status applyRecordedChanges(const Session& session, std::vector<SchemaObject>& schema)
{
    Status status;
    if (!recordsExist(session, status))
        return status;
    Result rows = session.run("SELECT sql FROM foh_schema.added ORDER BY seq", {});
    if (!succeeded(rows))
        return failedStatus(session, rows);
    if (PQntuples(rows.get()) == 0)
        return Status::success();
    // The recorded schema made again in an empty database of the embedded engine, the
    // changes run on it in their order, and what it then has read back.
    std::string error;
    sqlite::Db db = sqlite::open(":memory:", sqlite::OpenMode::Create, error);
    if (!db)
        return Status::error("the schema cannot be made again: " + error);
    for (const SchemaObject& object : schema) {
        if (!sqlite::exec(db.get(), object.sql.c_str(), error))
            return Status::error("the recorded schema cannot be made again (" + object.sql + "): " + error);
    }
    for (int r = 0; r < PQntuples(rows.get()); ++r) {
        const std::string sql = PQgetvalue(rows.get(), r, 0);
        if (!sqlite::exec(db.get(), sql.c_str(), error))
            return Status::error("the change '" + sql
                + "' made after the database was loaded has no form in the embedded engine's files: " + error);
    }
    return readSchemaOf(db.get(), schema);
}

} // namespace platform::dbserver::postgres
