#include "platform/dbserver/postgres/PgAddedSchema.h"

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
        change.create = true;
    else if (!wordIs("DROP"))
        return std::nullopt;
    ++at;
    if (wordIs("TEMP") || wordIs("TEMPORARY"))
        return std::nullopt;
    if (change.create && wordIs("UNIQUE"))
        ++at;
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
        if (change.create && wordIs("NOT"))
            ++at;
        if (!wordIs("EXISTS"))
            return std::nullopt;
        ++at;
    }
    // A name with its schema before it ("main.t") is the part after the dot.
    if (at + 2 < words.size() && words[at + 1]->kind == TokenKind::Operator && words[at + 1]->source == ".")
        at += 2;
    if (at >= words.size())
        return std::nullopt;
    const Token& name = *words[at];
    if (name.kind == TokenKind::QuotedIdentifier)
        change.name = name.text;
    else if (name.kind == TokenKind::Word || name.kind == TokenKind::String)
        change.name = name.kind == TokenKind::String ? name.text : std::string(name.source);
    else
        return std::nullopt;
    return change;
}

Status recordSchemaChange(const Session& session, const SchemaChange& change, std::string_view sql)
{
    if (!change.create) {
        Status status;
        if (!recordsExist(session, status))
            return status;
        return runChecked(session, "DELETE FROM foh_schema.added WHERE lower(name) = lower($1)", {change.name});
    }
    if (Status status = runChecked(session, kSchema); !status.ok())
        return status;
    if (Status status = runChecked(session, kTable); !status.ok())
        return status;
    // CREATE ... IF NOT EXISTS of an object that is there changes nothing: its first record stays.
    return runChecked(session,
        "INSERT INTO foh_schema.added (type, name, sql) SELECT $1, $2, $3 WHERE NOT EXISTS "
        "(SELECT 1 FROM foh_schema.added WHERE lower(name) = lower($2))",
        {change.type, change.name, std::string(sql)});
}

Status appendAddedSchema(const Session& session, std::vector<SchemaObject>& schema)
{
    Status status;
    if (!recordsExist(session, status))
        return status;
    Result rows = session.run("SELECT type, name, sql FROM foh_schema.added ORDER BY seq", {});
    if (!succeeded(rows))
        return failedStatus(session, rows);
    for (int r = 0; r < PQntuples(rows.get()); ++r) {
        SchemaObject object{PQgetvalue(rows.get(), r, 0), PQgetvalue(rows.get(), r, 1), PQgetvalue(rows.get(), r, 2)};
        bool known = false;
        for (const SchemaObject& held : schema)
            known = known || asciiLower(held.name) == asciiLower(object.name);
        if (!known)
            schema.push_back(std::move(object));
    }
    return Status::success();
}

} // namespace platform::dbserver::postgres
