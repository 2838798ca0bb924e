#include "platform/dbserver/postgres/PgChangeWatch.h"

#include "platform/dbserver/postgres/PgCatalogue.h"
#include "platform/dbserver/postgres/PgSession.h"

#include <libpq-fe.h>
#include <poll.h>

#include <string>
#include <utility>

namespace platform::dbserver::postgres {

namespace {

constexpr int kLookMs = 100;
constexpr const char* kTriggerName = "dbserver_changed";

// Whether `table` exists and lacks the change trigger.
bool lacksTrigger(const Session& session, const std::string& table)
{
    Result result = session.run("SELECT to_regclass($1) IS NOT NULL AND NOT EXISTS (SELECT 1 FROM pg_trigger"
                                " WHERE tgrelid = to_regclass($1) AND tgname = $2)",
        {table, std::string(kTriggerName)});
    return succeeded(result) && PQntuples(result.get()) == 1 && std::string(PQgetvalue(result.get(), 0, 0)) == "t";
}

// The function and the triggers, each where missing, in one transaction under an
// advisory lock; any failure (a login without the right) leaves the database as it was.
void makeTriggers(const Session& session, const std::vector<std::string>& tables)
{
    bool missing = false;
    for (const std::string& table : tables)
        missing = missing || lacksTrigger(session, table);
    if (!missing)
        return;
    if (!session.command("BEGIN").ok())
        return;
    const std::string function = std::string("CREATE OR REPLACE FUNCTION ") + kTriggerName
        + "() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN PERFORM pg_notify('" + kChangeChannel
        + "', ''); RETURN NULL; END $body$";
    bool ok = succeeded(session.run("SELECT pg_advisory_xact_lock(hashtext('dbserver_changed'))", {}))
        && succeeded(session.run(function, {}));
    for (const std::string& table : tables) {
        if (!ok || !lacksTrigger(session, table))
            continue;
        ok = succeeded(session.run("CREATE TRIGGER " + std::string(kTriggerName)
                + " AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + quoteIdentifier(table)
                + " FOR EACH STATEMENT EXECUTE FUNCTION " + kTriggerName + "()",
            {}));
    }
    if (!ok || !session.command("COMMIT").ok())
        session.command("ROLLBACK");
}

class PgChangeSource : public ChangeSource {
public:
    explicit PgChangeSource(std::unique_ptr<Session> session)
        : m_session(std::move(session))
    {
    }

    Outcome wait(int stopFd) override
    {
        PGconn* conn = m_session->get();
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {PQsocket(conn), POLLIN, 0}};
        if (fds[1].fd < 0)
            return Outcome::Lost;
        const int ready = ::poll(fds, 2, kLookMs);
        if (ready < 0)
            return Outcome::Quiet;
        if (fds[0].revents)
            return Outcome::Stopped;
        if (!fds[1].revents)
            return PQstatus(conn) == CONNECTION_OK ? Outcome::Quiet : Outcome::Lost;
        if (!PQconsumeInput(conn) || PQstatus(conn) != CONNECTION_OK)
            return Outcome::Lost;
        bool changed = false;
        while (PGnotify* notify = PQnotifies(conn)) {
            changed = true;
            PQfreemem(notify);
        }
        return changed ? Outcome::Changed : Outcome::Quiet;
    }

private:
    std::unique_ptr<Session> m_session;
};

} // namespace

std::unique_ptr<ChangeSource> openChangeSource(
    const ServerAddress& address, const ConnectOptions& options, const std::vector<std::string>& tables)
{
    SessionTarget target{
        options.serverName, address, options.login, options.password, masterDatabaseOf(address.instance)};
    Status status;
    auto master = Session::open(target, status);
    if (!master)
        return nullptr;
    auto entry = findEntry(*master, options.database, status);
    if (!entry)
        return nullptr;
    master.reset();
    target.database = entry->pgDatabase;
    auto session = Session::open(target, status);
    if (!session)
        return nullptr;
    makeTriggers(*session, tables);
    if (!session->command((std::string("LISTEN ") + kChangeChannel).c_str()).ok())
        return nullptr;
    return std::make_unique<PgChangeSource>(std::move(session));
}

} // namespace platform::dbserver::postgres
