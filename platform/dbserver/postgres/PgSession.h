#pragma once

// One libpq session to one PostgreSQL database: how it is opened (keyword arrays,
// the password in memory only, the time-outs of a shop's network), how a statement
// runs with its values bound, and what a failure means in the server's words.
// Internal to the server.
//
// Time-outs: a connect gives up after 5 s; a statement waits for another's lock
// 5 s (lock_timeout) and runs at most 30 s (statement_timeout); a connection whose
// peer is gone is found by keepalives (idle 5 s, then 3 probes 2 s apart) and by
// the 10 s the kernel waits for unacknowledged data (tcp_user_timeout).
//
// Threads: one thread at a time, as the connection that owns it.

#include "platform/dbserver/ServerName.h"
#include "platform/dbserver/Status.h"
#include "platform/dbserver/Value.h"

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <string_view>

namespace platform::dbserver::postgres {

inline constexpr int kConnectTimeoutSeconds = 5;
inline constexpr int kLockTimeoutMs = 5000;
inline constexpr int kStatementTimeoutMs = 30000;

struct ResultCloser {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultCloser>;

// Whom a session reaches: the server as the programs named it (for the texts), its
// address, the login, and the PostgreSQL database.
struct SessionTarget {
    std::string serverName;
    ServerAddress address;
    std::string login;
    std::string password;
    std::string database;
};

class Session {
public:
    // NotAccepting: the database exists but takes no new session (a detach or a
    // restore of it is under way, or was cut short).
    enum class Failure { None, Unreachable, LoginFailed, NoDatabase, NotAccepting };

    // Connects, or gives null with `status` set (the login-failed text for a refused
    // host, an unknown role or a wrong password; the unreachable one for a server that
    // does not answer) and `failure` telling which.
    static std::unique_ptr<Session> open(const SessionTarget& target, Status& status, Failure* failure = nullptr);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    PGconn* get() const { return m_conn; }
    bool alive() const { return !m_dropped && PQstatus(m_conn) == CONNECTION_OK; }
    // Connects again with the same parameters; false with `status` set when it cannot.
    bool reconnect(Status& status);
    // Whether the server has sent something on the idle connection (its end, as a
    // rule: a shutdown's message, the socket closed), looked at without waiting.
    bool closedByServer() const;
    // Marks the connection gone (it is closed), for reconnect() to make it again.
    void drop();
    // In a transaction block (also one a failure has aborted).
    bool inTransaction() const;

    // Runs `text` with `parameters` bound ($1..$n): null values as SQL NULL, a text
    // that holds a NUL byte or is not UTF-8 (a blob's bytes) in binary form, whole,
    // the rest as text.
    Result run(std::string_view text, const Row& parameters) const;
    // A statement without values, its failure as a status.
    Status command(const char* text) const;

    const SessionTarget& target() const { return m_target; }

private:
    Session() = default;
    PGconn* m_conn = nullptr;
    SessionTarget m_target;
    bool m_dropped = false;
};

// Whether the result is a failure because the connection is gone (the server
// stopped, the link broke): the session is then no longer alive.
bool connectionLost(const Session& session, const PGresult* result);

// The SQLSTATE of a failed result, empty when none.
std::string sqlState(const PGresult* result);

// The server's primary message of a failed result (never a password: statements
// carry values as parameters only, and the server does not repeat them).
std::string failureMessage(const PGresult* result, PGconn* conn);

// Whether a statement's result is a success (a command or rows).
bool succeeded(const Result& result);

// A failed result as a status: Unreachable when the connection is gone, else an
// Error with the server's message.
Status failedStatus(const Session& session, const Result& result);

// Runs a statement and gives its outcome as a status.
Status runChecked(const Session& session, const std::string& text, const Row& parameters = {});

// A double quoted identifier with every " doubled.
std::string quoteIdentifier(std::string_view name);

} // namespace platform::dbserver::postgres
