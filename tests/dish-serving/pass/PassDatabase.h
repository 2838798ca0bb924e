#pragma once

// A dish-serving database made from the shipped schema on an embedded instance of its
// own, `sqlca` connected to it, and rows written as {column: value}.

#include "tests/window-platform/EmbeddedDatabase.h"

#include "dish-serving/startup/Globals.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace pass_test {

using Columns = std::map<std::string, wp::Value>;

inline std::string shippedSchema()
{
    std::ifstream file(std::string(FOH_SOURCE_DIR) + "/dish-serving/schema/sydat.sql");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class PassDatabase : public wp_test::EmbeddedDatabase {
protected:
    void SetUp() override
    {
        EmbeddedDatabase::SetUp();
        makeDatabase(shippedSchema());
        fillProfile(quillet::sqlca);
        ASSERT_EQ(quillet::sqlca.connect(), 0) << quillet::sqlca.SQLErrText;
    }
    void TearDown() override
    {
        quillet::sqlca.disconnect();
        EmbeddedDatabase::TearDown();
    }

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
    void insert(const std::string& table, const Columns& row)
    {
        std::string names;
        std::string marks;
        std::vector<wp::Value> values;
        for (const auto& [column, value] : row) {
            names += (names.empty() ? "" : ", ") + column;
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(value);
        }
        run("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")", values);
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
        insert("cy_cpxf",
            {{"cydh", cydh}, {"xh", xh}, {"cpbm", cpbm}, {"zwmc", zwmc}, {"zzbz", zzbz}, {"chsj", chsj}});
    }
    void order(const std::string& cydh, const std::string& jzbz, const std::string& th = "A01",
        const std::string& ctbm = "01")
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
