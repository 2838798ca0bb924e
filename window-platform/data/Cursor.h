#pragma once

#include "window-platform/core/Value.h"
#include "window-platform/data/HostVariable.h"

#include "platform/dbserver/ResultSet.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace wp {

class Transaction;

// A cursor over one query on a transaction object: open, fetch row by row into host
// variables (SQLCode 100 when no row is left, the targets then unchanged), close.
class Cursor {
public:
    Cursor(Transaction& transaction, std::string sql, std::vector<Value> parameters);
    long open();
    long fetch(std::initializer_list<HostVariable> targets);
    long close();

private:
    Transaction* m_transaction;
    std::string m_sql;
    std::vector<Value> m_parameters;
    platform::dbserver::ResultSet m_rows;
    bool m_open = false;
};

} // namespace wp
