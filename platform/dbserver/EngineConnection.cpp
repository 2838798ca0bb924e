#include "platform/dbserver/EngineConnection.h"

#include "platform/dbserver/SqlText.h"

#include <variant>

namespace platform::dbserver {

Status EngineConnection::execute(
    std::string_view sql, const Row& parameters, ResultSet* rows, bool emptyIsNotFound, const RowSink* sink)
{
    clearRowsAffected();
    if (rows)
        *rows = ResultSet();
    if (looksAdministrative(sql)) {
        auto parsed = parseAdminStatement(sql, parameters);
        if (auto* error = std::get_if<std::string>(&parsed))
            return Status::error(*error);
        if (!isMaster())
            return Status::error("Administrative statements run on a connection to the master database only.");
        // With AutoCommit off every statement belongs to a transaction of the caller's, as on
        // the original server, so the programs switch AutoCommit on around these.
        if (inTransaction() || !autoCommit())
            return Status::error("The statement is not allowed within a multi-statement transaction.");
        return runAdministrative(std::get<AdminStatement>(parsed));
    }
    switch (transactionControl(sql)) {
    case TransactionControl::Commit:
        return commit();
    case TransactionControl::Rollback:
        return rollback();
    case TransactionControl::None:
        break;
    }
    return runStatement(sql, parameters, rows, emptyIsNotFound, sink);
}

} // namespace platform::dbserver
