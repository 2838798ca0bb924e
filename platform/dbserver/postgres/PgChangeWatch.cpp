#include "platform/dbserver/postgres/PgChangeWatch.h"

#include "platform/dbserver/postgres/PgCatalogue.h"
#include "platform/dbserver/postgres/PgChangeTriggers.h"
#include "platform/dbserver/postgres/PgSession.h"

#include <libpq-fe.h>
#include <poll.h>

#include <string>
#include <utility>

namespace platform::dbserver::postgres {

namespace {

constexpr int kLookMs = 100;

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
    // Made by the attach as a rule; where they are missing, the watch's login may lack
    // the right, and then listens all the same (another login may make them).
    makeChangeTriggers(*session, tables);
    if (!session->command((std::string("LISTEN ") + kChangeChannel).c_str()).ok())
        return nullptr;
    return std::make_unique<PgChangeSource>(std::move(session));
}

} // namespace platform::dbserver::postgres
