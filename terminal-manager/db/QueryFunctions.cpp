#include "terminal-manager/db/QueryFunctions.h"

#include "terminal-manager/link/AppError.h"

namespace tavrin::db {
namespace {

Database* g_mainDatabase = nullptr;

bool succeeded(const Status& status) { return status.ok() || status.code == SqlCode::NotFound; }

} // namespace

void SetMainDatabase(Database* database) { g_mainDatabase = database; }

Database* MainDatabase() { return g_mainDatabase; }

bool OpenQuery(Query& query, Database& database, std::string_view sql, const Params& params)
{
    query.close();
    ResultRows rows;
    Status status = database.query(sql, params, rows);
    if (!status.ok()) {
        database.close();
        return false;
    }
    query.open(std::move(rows));
    return true;
}

bool OpenQuery(Query& query, std::string_view sql, const Params& params)
{
    if (!g_mainDatabase) {
        query.close();
        return false;
    }
    return OpenQuery(query, *g_mainDatabase, sql, params);
}

void ExecSql(std::string_view sql, const Params& params)
{
    if (!g_mainDatabase)
        throw AppError(ErrorKind::Database, "The database mocy is not set up.", std::string(kDatabaseEngineErrorClass));
    Status status = g_mainDatabase->execute(sql, params);
    if (!succeeded(status))
        throw AppError(ErrorKind::Database, status.errorText, std::string(kDatabaseEngineErrorClass));
}

bool ExecSqlInTransaction(const std::vector<Statement>& statements, Database& database)
{
    if (!database.startTransaction().ok())
        return false;
    for (const Statement& statement : statements) {
        if (!succeeded(database.execute(statement.sql, statement.params))) {
            database.rollback();
            return false;
        }
    }
    if (!database.commit().ok()) {
        database.rollback();
        return false;
    }
    return true;
}

bool ExecSqlInTransaction(const Statement& statement, Database& database)
{
    return ExecSqlInTransaction(std::vector<Statement>{statement}, database);
}

} // namespace tavrin::db
