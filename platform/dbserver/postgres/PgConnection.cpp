#include "platform/dbserver/postgres/PgConnection.h"

#include "platform/dbserver/AdminStatement.h"
#include "platform/dbserver/Catalogue.h"
#include "platform/dbserver/ServerTexts.h"
#include "platform/dbserver/SqlText.h"
#include "platform/dbserver/postgres/PgAddedSchema.h"
#include "platform/dbserver/postgres/PgAdministration.h"
#include "platform/dbserver/postgres/PgCatalogue.h"
#include "platform/dbserver/postgres/PgCells.h"
#include "platform/dbserver/postgres/PgDialect.h"
#include "platform/dbserver/postgres/PgSession.h"
#include "platform/dbserver/postgres/SqlTokenizer.h"
#include "platform/text/Gbk.h"

#include <charconv>
#include <vector>

namespace platform::dbserver::postgres {
namespace {

using platform::text::equalsIgnoringAsciiCase;

// The key of the advisory lock that stands for the database's write lock.
constexpr long long kWriteLockKey = 0x666f685f77726974; // "foh_writ"

// A statement that only reads: it begins no transaction.
bool onlyReads(std::string_view sql)
{
    std::string_view word = firstWord(sql);
    if (equalsIgnoringAsciiCase(word, "WITH")) {
        // WITH ... INSERT / UPDATE / DELETE writes: a word of them anywhere outside
        // literals, quoted names and comments makes the statement a write.
        std::string error;
        auto tokens = tokenize(sql, error);
        if (!tokens)
            return false;
        for (const Token& token : *tokens) {
            if (token.kind == TokenKind::Word
                && (equalsWord(token, "INSERT") || equalsWord(token, "UPDATE") || equalsWord(token, "DELETE")))
                return false;
        }
        return true;
    }
    for (std::string_view verb : {"SELECT", "VALUES", "EXPLAIN", "SHOW", "TABLE"}) {
        if (equalsIgnoringAsciiCase(word, verb))
            return true;
    }
    return false;
}

bool mentionsCatalogue(std::string_view sql)
{
    return platform::text::asciiLower(sql).find("sysdatabases") != std::string::npos;
}

std::string_view trimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The current row of a result, for ResultRow: a bytea cell is decoded into `scratch`.
struct PgRow {
    const PGresult* result = nullptr;
    int row = 0;
    mutable std::string scratch;
};

ResultRow::Cell pgCell(const void* source, std::size_t column)
{
    const auto* current = static_cast<const PgRow*>(source);
    return cellOf(current->result, current->row, static_cast<int>(column), current->scratch);
}

Value valueOf(const ResultRow::Cell& cell)
{
    switch (cell.kind) {
    case ResultRow::Kind::Null:
        return Null{};
    case ResultRow::Kind::Integer:
        return cell.integer;
    case ResultRow::Kind::Real:
        return cell.real;
    case ResultRow::Kind::Text:
        return std::string(cell.text);
    }
    return Null{};
}

class PgConnection final : public EngineConnection {
public:
    PgConnection(std::unique_ptr<Session> session, std::string databaseName, bool master)
        : m_session(std::move(session))
        , m_databaseName(std::move(databaseName))
        , m_master(master)
    {
    }

    std::int64_t rowsAffected() const override { return m_rowsAffected; }
    void setAutoCommit(bool on) override { m_autoCommit = on; }
    bool autoCommit() const override { return m_autoCommit; }
    bool inTransaction() const override { return m_lostTransaction || m_session->inTransaction(); }
    Status commit() override;
    Status rollback() override;

    const std::string& databaseName() const override { return m_databaseName; }
    bool isMaster() const override { return m_master; }

private:
    void clearRowsAffected() override { m_rowsAffected = 0; }
    Status runAdministrative(const AdminStatement& statement) override;
    Status runStatement(std::string_view sql, const Row& parameters, ResultSet* rows, bool emptyIsNotFound,
        const RowSink* sink) override;
    // A CREATE, DROP or ALTER of a table, index, view or trigger and its record
    // (PgAddedSchema.h), in one transaction.
    Status runSchemaChange(
        const PgStatement& statement, std::string_view sql, const Row& parameters, const SchemaChange& change);
    // One run of the translated statement; `lost` tells a connection that went away.
    Status runOnce(const PgStatement& statement, std::string_view sql, const Row& parameters, ResultSet* rows,
        bool emptyIsNotFound, const RowSink* sink, bool& lost);
    // A failed statement as a status; the transaction it aborted is rolled back, and
    // one that was open when the connection was lost (`transactionOpen`) is marked lost.
    Status failure(const PGresult* result, bool transactionOpen);
    Status lost() const { return Status::unreachable(texts::connectionLost(m_session->target().serverName)); }
    // With no transaction open, a connection that is gone is made again.
    Status ensureConnected();

    std::unique_ptr<Session> m_session;
    std::string m_databaseName;
    bool m_master = false;
    bool m_autoCommit = false;
    // The connection was lost with a transaction open: it is gone, which each
    // statement says until rollback().
    bool m_lostTransaction = false;
    std::int64_t m_rowsAffected = 0;
};

Status PgConnection::runAdministrative(const AdminStatement& statement)
{
    switch (statement.kind) {
    case AdminStatement::Kind::Attach:
        if (Status status = ensureConnected(); !status.ok())
            return status;
        return attachDatabase(*m_session, statement);
    case AdminStatement::Kind::Detach:
        if (Status status = ensureConnected(); !status.ok())
            return status;
        return detachDatabase(*m_session, statement.databaseName);
    case AdminStatement::Kind::Backup:
        if (Status status = ensureConnected(); !status.ok())
            return status;
        return backupDatabase(*m_session, statement.databaseName, statement.diskPath);
    case AdminStatement::Kind::Restore:
        if (Status status = ensureConnected(); !status.ok())
            return status;
        return restoreDatabase(*m_session, statement.databaseName, statement.diskPath);
    }
    return Status::error("Unknown statement.");
}

Status PgConnection::ensureConnected()
{
    if (m_lostTransaction)
        return lost();
    // An idle connection is sent nothing by the server but its end: one that shut
    // down or restarted has closed it. With no transaction open such a connection is
    // made again before the statement is sent, so that not even a write is lost to it.
    if (m_session->alive() && !m_session->inTransaction() && m_session->closedByServer())
        m_session->drop();
    if (m_session->alive())
        return Status::success();
    Status status;
    if (!m_session->reconnect(status))
        return status;
    return Status::success();
}

Status PgConnection::failure(const PGresult* result, bool transactionOpen)
{
    if (connectionLost(*m_session, result)) {
        m_lostTransaction = m_lostTransaction || transactionOpen;
        return lost();
    }
    const std::string state = sqlState(result);
    Status status;
    if (state == "55P03" || state == "40P01")
        status = Status::locked(texts::locked(m_databaseName));
    else if (state == "57014")
        status = Status::error("The statement was cancelled: it ran longer than the "
            + std::to_string(kStatementTimeoutMs / 1000) + " seconds a statement may run.");
    else
        status = Status::error(failureMessage(result, m_session->get()));
    // PostgreSQL has aborted the transaction: it is rolled back, so that the next
    // statement does not fail for it.
    if (m_session->inTransaction())
        m_session->command("ROLLBACK");
    return status;
}

Status PgConnection::runStatement(
    std::string_view sql, const Row& parameters, ResultSet* rows, bool emptyIsNotFound, const RowSink* sink)
{
    std::string error;
    auto statement = translateStatement(sql, error);
    if (!statement)
        return Status::error(error);
    if (statement->text.empty())
        return Status::success();
    if (static_cast<size_t>(statement->parameterCount) != parameters.size())
        return Status::error("The statement takes " + std::to_string(statement->parameterCount) + " values, "
            + std::to_string(parameters.size()) + " were bound.");
    const bool reads = onlyReads(sql);
    if (m_master && !reads && mentionsCatalogue(sql))
        return Status::error("The catalogue is changed by the server's administrative statements only.");
    if (Status status = ensureConnected(); !status.ok())
        return status;
    if (!m_master) {
        if (auto change = schemaChangeOf(sql))
            return runSchemaChange(*statement, sql, parameters, *change);
    }
    const bool wasInTransaction = m_session->inTransaction();
    bool lostConnection = false;
    Status status = runOnce(*statement, sql, parameters, rows, emptyIsNotFound, sink, lostConnection);
    // A read with no transaction open is run once more on a new connection; a
    // write never is (it may have been committed before the answer was lost).
    if (lostConnection && reads && !wasInTransaction && !m_lostTransaction) {
        Status again;
        if (!m_session->reconnect(again))
            return status;
        status = runOnce(*statement, sql, parameters, rows, emptyIsNotFound, sink, lostConnection);
    }
    return status;
}

Status PgConnection::runSchemaChange(
    const PgStatement& statement, std::string_view sql, const Row& parameters, const SchemaChange& change)
{
    // With AutoCommit on and no transaction open, the statement and its record are one
    // transaction of their own.
    const bool own = m_autoCommit && !m_session->inTransaction();
    if (own) {
        if (Status begun = m_session->command("BEGIN"); !begun.ok())
            return begun;
    }
    bool lostConnection = false;
    Status status = runOnce(statement, sql, parameters, nullptr, false, nullptr, lostConnection);
    if (status.ok()) {
        // CREATE ... IF NOT EXISTS of an object that was there made nothing: it is not recorded.
        bool made = true;
        if (change.ifNotExists)
            status = madeInThisTransaction(*m_session, change, made);
        if (status.ok() && made)
            status = recordSchemaChange(*m_session, change, sql);
        if (!status.ok() && status.kind != ErrorKind::Unreachable && m_session->inTransaction())
            m_session->command("ROLLBACK");
        if (status.kind == ErrorKind::Unreachable && !own)
            m_lostTransaction = true;
    }
    if (own) {
        // No transaction of the program's was open: a lost connection loses none of its.
        m_lostTransaction = false;
        if (status.ok())
            status = commit();
        else if (m_session->alive() && m_session->inTransaction())
            m_session->command("ROLLBACK");
    }
    return status;
}

Status PgConnection::runOnce(const PgStatement& statement, std::string_view sql, const Row& parameters, ResultSet* rows,
    bool emptyIsNotFound, const RowSink* sink, bool& lostConnection)
{
    lostConnection = false;
    const bool reads = onlyReads(sql);
    if (!m_autoCommit && !reads && !m_session->inTransaction()) {
        // A statement that cannot be made (a table that is not there, a syntax error)
        // fails before any lock is waited for, as on the embedded server.
        Result prepared(
            PQprepare(m_session->get(), "", statement.text.c_str(), static_cast<int>(parameters.size()), nullptr));
        if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
            // No transaction is open yet: a connection lost here loses none.
            Status status = failure(prepared.get(), false);
            lostConnection = !m_session->alive();
            return status;
        }
        if (Status begun = m_session->command("BEGIN"); !begun.ok()) {
            lostConnection = !m_session->alive();
            return begun;
        }
        // The database's write lock, as the embedded server's BEGIN IMMEDIATE takes it:
        // one writing transaction at a time (whatever rows they touch), the others
        // waiting for it up to the lock time-out and then failing as Locked. An
        // advisory lock is the database's own; it goes with the transaction's end.
        Result locked = m_session->run("SELECT pg_advisory_xact_lock(" + std::to_string(kWriteLockKey) + ")", {});
        if (!locked || PQresultStatus(locked.get()) != PGRES_TUPLES_OK) {
            // BEGIN has run: the transaction is open, as for the statement that follows it.
            Status status = failure(locked.get(), true);
            lostConnection = !m_session->alive();
            return status;
        }
    }
    const bool transactionOpen = m_session->inTransaction();
    Result result = m_session->run(statement.text, parameters);
    const ExecStatusType state = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (state == PGRES_TUPLES_OK) {
        const int count = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        PgRow current{result.get(), 0, {}};
        const ResultRow row(&current, pgCell, static_cast<size_t>(columns));
        std::vector<Row> collected;
        if (!sink)
            collected.reserve(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r) {
            current.row = r;
            if (sink) {
                (*sink)(row);
                continue;
            }
            Row values;
            values.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c)
                values.push_back(valueOf(pgCell(&current, static_cast<size_t>(c))));
            collected.push_back(std::move(values));
        }
        m_rowsAffected = count;
        if (rows) {
            std::vector<std::string> names;
            for (int c = 0; c < columns; ++c)
                names.emplace_back(PQfname(result.get(), c));
            *rows = ResultSet(std::move(names), std::move(collected));
        }
        if (columns == 0 && changesRows(sql)) // INSERT ... RETURNING nothing
            return Status::success();
        return count == 0 && emptyIsNotFound ? Status::notFound() : Status::success();
    }
    if (state == PGRES_COMMAND_OK) {
        if (changesRows(sql)) {
            const char* tuples = PQcmdTuples(result.get());
            m_rowsAffected = tuples && *tuples ? std::stoll(tuples) : 0;
            if (m_rowsAffected == 0)
                return Status::notFound();
        }
        return Status::success();
    }
    lostConnection = connectionLost(*m_session, result.get());
    return failure(result.get(), transactionOpen);
}

Status PgConnection::commit()
{
    if (m_lostTransaction) {
        m_lostTransaction = false;
        return lost();
    }
    if (!m_session->alive() || !m_session->inTransaction())
        return Status::success();
    Result result(PQexec(m_session->get(), "COMMIT"));
    const ExecStatusType state = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (state == PGRES_COMMAND_OK) {
        // A COMMIT of an aborted transaction answers ROLLBACK.
        const char* tag = PQcmdStatus(result.get());
        if (tag && std::string_view(tag) == "ROLLBACK")
            return Status::error("The transaction was rolled back: a statement in it had failed.");
        return Status::success();
    }
    if (connectionLost(*m_session, result.get()))
        return Status::unreachable(texts::connectionLostInCommit(m_session->target().serverName));
    return failure(result.get(), true);
}

Status PgConnection::rollback()
{
    m_lostTransaction = false;
    if (!m_session->alive() || !m_session->inTransaction())
        return Status::success(); // a lost connection's transaction is rolled back by the server
    Status status = m_session->command("ROLLBACK");
    if (status.kind == ErrorKind::Unreachable)
        return Status::success();
    return status;
}

} // namespace

std::unique_ptr<EngineConnection> open(const ServerAddress& address, const ConnectOptions& options, Status& status)
{
    SessionTarget target{
        options.serverName, address, options.login, options.password, masterDatabaseOf(address.instance)};
    Session::Failure failure = Session::Failure::None;
    auto master = Session::open(target, status, &failure);
    if (!master) {
        // No catalogue: no such instance on that server.
        if (failure == Session::Failure::NoDatabase)
            status = Status::unreachable(texts::unreachable(options.serverName));
        return nullptr;
    }
    const bool isMaster = options.database.empty()
        || equalsIgnoringAsciiCase(trimTrailingBlanks(options.database), Catalogue::kMasterName);
    if (isMaster)
        return std::make_unique<PgConnection>(std::move(master), std::string(Catalogue::kMasterName), true);
    auto entry = findEntry(*master, options.database, status);
    if (!entry) {
        if (status.code == SqlCode::NotFound)
            status = Status::error(texts::databaseMissing(options.database));
        return nullptr;
    }
    target.database = entry->pgDatabase;
    auto session = Session::open(target, status, &failure);
    // A database that takes no new session while no detach or restore runs was left
    // so by one that a stopped server cut short: it takes sessions again.
    if (!session && failure == Session::Failure::NotAccepting && allowAgainIfIdle(*master, entry->pgDatabase))
        session = Session::open(target, status, &failure);
    master.reset();
    if (!session) {
        if (failure == Session::Failure::NoDatabase)
            status = Status::error(texts::databaseMissing(options.database));
        else if (failure == Session::Failure::NotAccepting)
            status = Status::error("Database '" + entry->name
                + "' is being detached or restored: it cannot be opened until that is done.");
        return nullptr;
    }
    return std::make_unique<PgConnection>(std::move(session), entry->name, false);
}

} // namespace platform::dbserver::postgres
