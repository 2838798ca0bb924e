#include "platform/dbserver/postgres/PgChangeWatch.h"

#include "platform/dbserver/postgres/PgCatalogue.h"
#include "platform/dbserver/postgres/PgChangeTriggers.h"
#include "platform/dbserver/postgres/PgSession.h"

#include <libpq-fe.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform::dbserver::postgres {

namespace {

// The payload of a watch's own notification: "seen <backend pid> <number>". Every other
// watch on the channel passes over it; the triggers' notifications have none.
constexpr std::string_view kSeenPayload = "seen ";

class PgChangeSource : public ChangeSource {
public:
    explicit PgChangeSource(std::unique_ptr<Session> session)
        : m_session(std::move(session))
        , m_ownPid(PQbackendPID(m_session->get()))
    {
    }

    int descriptor() const override { return PQsocket(m_session->get()); }

    Outcome look() override
    {
        PGconn* conn = m_session->get();
        if (!PQconsumeInput(conn) || PQstatus(conn) != CONNECTION_OK)
            return Outcome::Lost;
        bool changed = false;
        while (PGnotify* notify = PQnotifies(conn)) {
            const std::string_view payload = notify->extra ? notify->extra : "";
            if (payload.starts_with(kSeenPayload)) {
                if (notify->be_pid == m_ownPid && payload == seenPayload(m_wanted))
                    m_absorbing = false;
            } else if (!m_absorbing) {
                changed = true;
            }
            PQfreemem(notify);
        }
        // The answer to the notification sent, then the next one if another is wanted.
        while (m_sending && !PQisBusy(conn)) {
            PGresult* result = PQgetResult(conn);
            if (!result) {
                m_sending = false;
                break;
            }
            PQclear(result);
        }
        if (!m_sending && m_lastSent != m_wanted)
            send();
        return changed ? Outcome::Changed : Outcome::Quiet;
    }

    void takeAsSeen() override
    {
        // What has come so far was committed before this call.
        look();
        m_absorbing = true;
        ++m_wanted;
        if (!m_sending)
            send();
    }

private:
    std::string seenPayload(std::uint64_t number) const
    {
        return std::string(kSeenPayload) + std::to_string(m_ownPid) + " " + std::to_string(number);
    }
    void send()
    {
        const std::string sql
            = "SELECT pg_notify('" + std::string(kChangeChannel) + "', '" + seenPayload(m_wanted) + "')";
        m_lastSent = m_wanted;
        m_sending = PQsendQuery(m_session->get(), sql.c_str()) == 1;
        // Not sent: nothing will end the absorbing, so it ends here (a lost connection is
        // found by the next look).
        if (!m_sending)
            m_absorbing = false;
    }

    std::unique_ptr<Session> m_session;
    const int m_ownPid;
    // Notifications are passed over from a takeAsSeen() until its own comes back.
    bool m_absorbing = false;
    bool m_sending = false;
    std::uint64_t m_wanted = 0;
    std::uint64_t m_lastSent = 0;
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
