#include "platform/dbserver/postgres/PgChangeTriggers.h"

#include "platform/dbserver/postgres/PgExpression.h"

namespace platform::dbserver::postgres {

namespace {

constexpr const char* kTriggerName = "dbserver_changed";

// A table's name as a program writes it, unquoted: PostgreSQL folds its ASCII letters to
// lower case.
std::string relationName(const std::string& table) { return postgresQuotedName(table); }

// Whether `table` is a table of the database (a view or another kind of relation of that
// name takes no such trigger) and lacks the change trigger.
bool lacksTrigger(const Session& session, const std::string& table, Status& status)
{
    Result result = session.run("SELECT EXISTS (SELECT 1 FROM pg_class WHERE oid = to_regclass($1) AND relkind IN "
                                "('r', 'p')) AND NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = "
                                "to_regclass($1) AND tgname = $2)",
        {relationName(table), std::string(kTriggerName)});
    if (!succeeded(result)) {
        status = failedStatus(session, result);
        return false;
    }
    return std::string_view(PQgetvalue(result.get(), 0, 0)) == "t";
}

// Inside the transaction: the lock, the function, then each trigger still missing.
Status makeMissing(const Session& session, const std::vector<std::string>& tables)
{
    const std::string function = std::string("CREATE OR REPLACE FUNCTION ") + kTriggerName
        + "() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN PERFORM pg_notify('" + kChangeChannel
        + "', ''); RETURN NULL; END $body$";
    Status status = runChecked(session, "SELECT pg_advisory_xact_lock(hashtext('dbserver_changed'))");
    if (status.ok())
        status = runChecked(session, function);
    for (const std::string& table : tables) {
        if (!status.ok())
            break;
        // Made meanwhile by another maker, which held the lock before this one.
        if (!lacksTrigger(session, table, status))
            continue;
        status = runChecked(session,
            "CREATE TRIGGER " + std::string(kTriggerName) + " AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "
                + relationName(table) + " FOR EACH STATEMENT EXECUTE FUNCTION " + kTriggerName + "()");
    }
    return status;
}

} // namespace

Status makeChangeTriggers(const Session& session, const std::vector<std::string>& tables)
{
    Status status;
    bool missing = false;
    for (const std::string& table : tables) {
        missing = lacksTrigger(session, table, status) || missing;
        if (!status.ok())
            return status;
    }
    if (!missing)
        return Status::success();
    if (status = runChecked(session, "BEGIN"); !status.ok())
        return status;
    status = makeMissing(session, tables);
    if (status.ok())
        status = runChecked(session, "COMMIT");
    if (!status.ok() && session.alive() && session.inTransaction())
        runChecked(session, "ROLLBACK");
    return status;
}

} // namespace platform::dbserver::postgres
