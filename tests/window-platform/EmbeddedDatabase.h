#pragma once

// A database of its own on an embedded server instance of its own (or, on the PostgreSQL
// engine of the tests, an instance of its own there: DbServerFixture.h), for the tests of
// the transaction objects and the lists, and a transaction object connected to it.

#include "tests/platform/dbserver/DbServerFixture.h"

#include "window-platform/data/Transaction.h"

namespace wp_test {

inline constexpr const char* kDatabase = "kv_test";

class EmbeddedDatabase : public dbserver_test::DbServerFixture {
protected:
    // A database `kv_test` made from `schema`, attached to the instance.
    void makeDatabase(const std::string& schema)
    {
        makeFiles("kv_test", schema);
        auto connection = master();
        const auto status = attach(*connection, kDatabase, "kv_test");
        ASSERT_TRUE(status.ok()) << status.errorText;
    }

    static void fillProfile(wp::Transaction& transaction, const std::string& password = dbserver_test::kPassword)
    {
        transaction.DBMS = "MSS Microsoft SQL Server 6.x";
        transaction.ServerName = serverName();
        transaction.Database = kDatabase;
        transaction.LogID = "sa";
        transaction.LogPass = password;
        transaction.DBPass = password;
    }
};

} // namespace wp_test
