#pragma once

// The pass database with what the serving tests add: statements and reads on a connection
// of their own, orders and dish lines by their key, and a line's flag and remark.

#include "tests/dish-serving/pass/PassDatabase.h"

#include <string>
#include <vector>

namespace pass_test {

class ServingDatabase : public PassDatabase {
protected:
    // A statement on a connection of its own, committed.
    void run(const std::string& sql, const std::vector<wp::Value>& parameters = {})
    {
        wp::Transaction other;
        fillProfile(other);
        ASSERT_EQ(other.connect(), 0) << other.SQLErrText;
        ASSERT_NE(other.execute(sql, parameters), -1) << other.SQLErrText << "\n" << sql;
        ASSERT_EQ(other.commit(), 0) << other.SQLErrText;
        other.disconnect();
    }
    // A set-up statement that only one engine has a form of (a trigger): `embedded` as
    // run() runs it, or `postgres` run by the PostgreSQL server's superuser in the
    // test's database.
    void runInEngineForm(const std::string& embedded, const std::string& postgres)
    {
        if (!dbserver_test::onPostgres()) {
            run(embedded);
            return;
        }
        std::string error;
        ASSERT_TRUE(m_postgres.runInDatabase(wp_test::kDatabase, postgres, error)) << error << "\n" << postgres;
    }
    // One column of the first row of a query, as text ("<none>" without a row).
    std::string read(const std::string& sql, const std::vector<wp::Value>& parameters = {})
    {
        wp::Transaction other;
        fillProfile(other);
        EXPECT_EQ(other.connect(), 0) << other.SQLErrText;
        std::string value = "<none>";
        other.selectInto(sql, parameters, {&value});
        other.disconnect();
        return value;
    }
    // A dish line of an order, unserved unless told otherwise.
    void dishLine(const std::string& cydh, const std::string& xh, const std::string& cpbm, const std::string& zwmc,
        const std::string& zzbz = "0", const std::string& chsj = "催菜")
    {
        insert("cy_cpxf", {{"cydh", cydh}, {"xh", xh}, {"cpbm", cpbm}, {"zwmc", zwmc}, {"zzbz", zzbz}, {"chsj", chsj}});
    }
    void order(
        const std::string& cydh, const std::string& jzbz, const std::string& th = "A01", const std::string& ctbm = "01")
    {
        insert("cy_ctxf", {{"cydh", cydh}, {"jzbz", jzbz}, {"th", th}, {"ctbm", ctbm}});
    }
    std::string servedFlag(const std::string& cydh, const std::string& xh, const std::string& cpbm)
    {
        return read("SELECT zzbz FROM cy_cpxf WHERE cydh = ? AND xh = ? AND cpbm = ?", {cydh, xh, cpbm});
    }
    std::string remark(const std::string& cydh, const std::string& xh, const std::string& cpbm)
    {
        return read("SELECT chsj FROM cy_cpxf WHERE cydh = ? AND xh = ? AND cpbm = ?", {cydh, xh, cpbm});
    }
};

} // namespace pass_test
