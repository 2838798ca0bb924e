#include "platform/dbserver/postgres/PgSession.h"

#include "platform/dbserver/postgres/PgCatalogue.h"

#include "platform/dbserver/ServerTexts.h"

#include <poll.h>

#include <cerrno>
#include <charconv>
#include <vector>

namespace platform::dbserver::postgres {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

std::string_view sslMode(TlsMode mode)
{
    switch (mode) {
    case TlsMode::Prefer:
        return "prefer";
    case TlsMode::Disable:
        return "disable";
    case TlsMode::Require:
        return "require";
    }
    return "require";
}

std::string programName()
{
    std::string name = program_invocation_short_name ? program_invocation_short_name : "";
    return name.empty() ? std::string("dbserver") : name.substr(0, 63);
}

// What a failed connect means. libpq gives no SQLSTATE for it: its message (the
// server's, in the server's message language, English on a default install) tells.
Session::Failure classify(std::string_view message)
{
    if (contains(message, "password authentication failed") || contains(message, "pg_hba.conf")
        || contains(message, "no password supplied") || contains(message, "authentication failed")
        || (contains(message, "role \"") && contains(message, "does not exist"))
        || contains(message, "permission denied for database") || contains(message, "not permitted to log in"))
        return Session::Failure::LoginFailed;
    if (contains(message, "database \"") && contains(message, "does not exist"))
        return Session::Failure::NoDatabase;
    if (contains(message, "database \"") && contains(message, "is not currently accepting connections"))
        return Session::Failure::NotAccepting;
    return Session::Failure::Unreachable;
}

std::string parameterText(const Value& value)
{
    if (const auto* real = std::get_if<double>(&value)) {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, *real);
        return std::string(buffer, result.ptr);
    }
    return toText(value);
}

// Bytes that cannot be a text parameter: a NUL byte (it would end the text) or a
// sequence that is not UTF-8 (the connection's encoding).
bool isBlob(const std::string& bytes)
{
    if (bytes.find('\0') != std::string::npos)
        return true;
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const size_t length = lead < 0x80 ? 1
            : (lead >> 5) == 6            ? 2
            : (lead >> 4) == 14           ? 3
            : (lead >> 3) == 30           ? 4
                                          : 0;
        if (length == 0 || i + length > bytes.size())
            return true;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 2)
                return true;
        }
        i += length;
    }
    return false;
}

// The server's notices (and the end of a connection it closed) are not printed on
// the program's standard error: what matters reaches the caller as a status.
void ignoreNotice(void*, const char*) { }

} // namespace

std::unique_ptr<Session> Session::open(const SessionTarget& target, Status& status, Failure* failure)
{
    const std::string port = std::to_string(target.address.port);
    const std::string timeout = std::to_string(kConnectTimeoutSeconds);
    std::string options = "-c lock_timeout=" + std::to_string(kLockTimeoutMs)
        + " -c statement_timeout=" + std::to_string(kStatementTimeoutMs);
    // The programs list the catalogue with SELECT DISTINCT and no ORDER BY and show its
    // rows in the order given. Without hashing, PostgreSQL makes a DISTINCT by sorting on
    // its columns, the name first under the collation citrim: the databases in the order
    // of their names, instead of an order that changes as they come and go.
    if (target.database == masterDatabaseOf(target.address.instance))
        options += " -c enable_hashagg=off";
    const std::string application = programName();
    const std::string mode(sslMode(target.address.tls));
    // The password goes to libpq in memory, never through a connection string, an
    // environment variable or a command line.
    const char* keywords[] = {"host", "port", "dbname", "user", "password", "sslmode", "gssencmode", "connect_timeout",
        "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout", "options",
        "application_name", "client_encoding", nullptr};
    const char* values[] = {target.address.host.c_str(), port.c_str(), target.database.c_str(), target.login.c_str(),
        target.password.c_str(), mode.c_str(), "disable", timeout.c_str(), "1", "5", "2", "3", "10000", options.c_str(),
        application.c_str(), "UTF8", nullptr};
    std::unique_ptr<Session> session(new Session);
    session->m_target = target;
    session->m_conn = PQconnectdbParams(keywords, values, 0);
    if (session->m_conn && PQstatus(session->m_conn) == CONNECTION_OK) {
        PQsetNoticeProcessor(session->m_conn, ignoreNotice, nullptr);
        if (failure)
            *failure = Failure::None;
        status = Status::success();
        return session;
    }
    const Failure kind = session->m_conn ? classify(PQerrorMessage(session->m_conn)) : Failure::Unreachable;
    if (failure)
        *failure = kind;
    if (kind == Failure::LoginFailed)
        status = Status::error(texts::loginFailed(target.login));
    else if (kind == Failure::NoDatabase)
        status = Status::error(texts::databaseMissing(target.database));
    else if (kind == Failure::NotAccepting)
        status = Status::error("Database '" + target.database + "' takes no new session now.");
    else
        status = Status::unreachable(texts::unreachable(target.serverName));
    return nullptr;
}

Session::~Session()
{
    if (m_conn)
        PQfinish(m_conn);
}

bool Session::reconnect(Status& status)
{
    m_dropped = false;
    PQreset(m_conn);
    if (alive())
        PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    if (alive())
        return true;
    const Failure kind = classify(PQerrorMessage(m_conn));
    status = kind == Failure::LoginFailed ? Status::error(texts::loginFailed(m_target.login))
                                          : Status::unreachable(texts::unreachable(m_target.serverName));
    return false;
}

bool Session::closedByServer() const
{
    pollfd socket{PQsocket(m_conn), POLLIN | POLLRDHUP, 0};
    if (socket.fd < 0)
        return true;
    return ::poll(&socket, 1, 0) > 0;
}

void Session::drop()
{
    // A new connection with the old one's parameters, made by reconnect(); until then
    // the session is not alive.
    m_dropped = true;
}

bool Session::inTransaction() const
{
    const PGTransactionStatusType state = PQtransactionStatus(m_conn);
    return state == PQTRANS_INTRANS || state == PQTRANS_INERROR || state == PQTRANS_ACTIVE;
}

Result Session::run(std::string_view text, const Row& parameters) const
{
    std::vector<std::string> texts;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    texts.reserve(parameters.size());
    values.reserve(parameters.size());
    for (const Value& value : parameters)
        texts.push_back(parameterText(value));
    bool anyBinary = false;
    for (size_t i = 0; i < parameters.size(); ++i) {
        values.push_back(isNull(parameters[i]) ? nullptr : texts[i].c_str());
        const auto* bytes = std::get_if<std::string>(&parameters[i]);
        const bool binary = bytes && isBlob(*bytes);
        anyBinary = anyBinary || binary;
        formats.push_back(binary ? 1 : 0);
        lengths.push_back(static_cast<int>(texts[i].size()));
    }
    const std::string statement(text);
    return Result(PQexecParams(m_conn, statement.c_str(), static_cast<int>(values.size()), nullptr,
        values.empty() ? nullptr : values.data(), anyBinary ? lengths.data() : nullptr,
        anyBinary ? formats.data() : nullptr, 0));
}

Status Session::command(const char* text) const
{
    Result result(PQexec(m_conn, text));
    const ExecStatusType state = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (state == PGRES_COMMAND_OK || state == PGRES_TUPLES_OK)
        return Status::success();
    if (connectionLost(*this, result.get()))
        return Status::unreachable(texts::connectionLost(m_target.serverName));
    return Status::error(failureMessage(result.get(), m_conn));
}

bool succeeded(const Result& result)
{
    const ExecStatusType state = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    return state == PGRES_COMMAND_OK || state == PGRES_TUPLES_OK;
}

Status failedStatus(const Session& session, const Result& result)
{
    if (connectionLost(session, result.get()))
        return Status::unreachable(texts::connectionLost(session.target().serverName));
    return Status::error(failureMessage(result.get(), session.get()));
}

Status runChecked(const Session& session, const std::string& text, const Row& parameters)
{
    Result result = session.run(text, parameters);
    return succeeded(result) ? Status::success() : failedStatus(session, result);
}

bool connectionLost(const Session& session, const PGresult* result)
{
    if (!session.alive())
        return true;
    const std::string state = sqlState(result);
    // Class 08 (connection exception), and a server that is shutting down or
    // terminated the session (57P01..57P03).
    return state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03";
}

std::string sqlState(const PGresult* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state ? std::string(state) : std::string();
}

std::string failureMessage(const PGresult* result, PGconn* conn)
{
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message = primary ? primary : (conn ? PQerrorMessage(conn) : "out of memory");
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    if (!message.empty() && message.back() != '.')
        message += '.';
    if (!message.empty() && message[0] >= 'a' && message[0] <= 'z')
        message[0] = static_cast<char>(message[0] - 'a' + 'A');
    return message;
}

std::string quoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += c;
    }
    return out + "\"";
}

} // namespace platform::dbserver::postgres
