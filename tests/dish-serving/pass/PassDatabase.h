#pragma once

// A database made from the shipped schema script on an embedded instance of its own,
// with quillet's sqlca connected to it as start-up connects it, and rows inserted as
// {column: value} (every other column NULL), committed at once.

#include "tests/window-platform/EmbeddedDatabase.h"

#include "dish-serving/startup/Globals.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace pass_test {

using Fields = std::map<std::string, wp::Value>;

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
        quillet::sqlca.AutoCommit = false;
        ASSERT_EQ(quillet::sqlca.connect(), 0) << quillet::sqlca.SQLErrText;
    }
    void TearDown() override
    {
        m_cashier.disconnect();
        quillet::sqlca.disconnect();
        EmbeddedDatabase::TearDown();
    }

    // Inserts and commits one row through a connection of its own, as the cashier does.
    void insert(const std::string& table, const Fields& fields)
    {
        if (!m_cashier.isConnected()) {
            fillProfile(m_cashier);
            ASSERT_EQ(m_cashier.connect(), 0) << m_cashier.SQLErrText;
        }
        wp::Transaction& cashier = m_cashier;
        std::string columns;
        std::string marks;
        std::vector<wp::Value> values;
        for (const auto& [column, value] : fields) {
            columns += (columns.empty() ? "" : ", ") + column;
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(value);
        }
        ASSERT_EQ(cashier.execute("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", values), 0)
            << cashier.SQLErrText;
        ASSERT_EQ(cashier.commit(), 0);
    }

    // An open order with one dish line of a dish listed on the pass.
    void openOrderWithLine(const std::string& cydh, const std::string& xh, Fields line = {}, Fields order = {})
    {
        order.emplace("cydh", cydh);
        order.emplace("jzbz", "0");
        insert("cy_ctxf", order);
        line.emplace("cydh", cydh);
        line.emplace("cpbm", "C001");
        line.emplace("xh", xh);
        line.emplace("zzbz", "0");
        insert("cy_cpxf", line);
    }
    void dish(const std::string& cpbm, const std::string& ctbm, const wp::Value& dymc = "1")
    {
        insert("cy_cpzl", {{"cpbm", cpbm}, {"ctbm", ctbm}, {"dymc", dymc}});
    }

    wp::Transaction m_cashier;
};

} // namespace pass_test
