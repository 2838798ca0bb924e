#pragma once

// tavrin's database under the settings page test, on an instance of the test's
// own: stations, terminals and categories put in, the stored rows read out as
// short texts, and a failure injected into the inserts of one table.

#include "terminal-manager/settings/SettingsGrids.h"
#include "tests/support/MocyInstance.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/db/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace guitest {

class SettingsPageDatabase {
public:
    SettingsPageDatabase()
        : m_db(m_instance.settings())
    {
    }

    bool ready() const { return m_instance.ready(); }
    std::string error() const { return m_instance.error(); }
    tavrin::db::Database& database() { return m_db; }
    // The connection, queries and update statements as the form holds them.
    tavrin::SettingsGrids::Components components()
    {
        return {m_db, m_stations, m_terminals, m_stationUpdates, m_terminalUpdates};
    }

    void addStation(const std::string& number, const std::string& computer)
    {
        run("insert into 无线基站 (编号, 名称, 状态, 计算机, 串口) values (:n, '', '1', :c, 'COM1')",
            {{"n", number}, {"c", computer}});
    }
    void addTerminal(const std::string& station, const std::string& number)
    {
        run("insert into 无线终端 (编号, 可用状态, 出厂号, 基站编号) values (:n, '1', '', :s)",
            {{"n", number}, {"s", station}});
    }
    void addCategory(const std::string& number, const std::string& utf8Name)
    {
        run("insert into 台类别 (编号, 名称) values (:n, :m)",
            {{"n", number}, {"m", platform::text::utf8ToGbk(utf8Name)}});
    }
    // "编号/名称/计算机" of every stored station, by number (UTF-8).
    std::vector<std::string> stations()
    {
        return rows("select 编号 || '/' || coalesce(名称, '') || '/' || coalesce(计算机, '') from 无线基站");
    }
    // "基站编号/编号/可用状态" of every stored terminal, sorted.
    std::vector<std::string> terminals()
    {
        return rows("select 基站编号 || '/' || 编号 || '/' || coalesce(可用状态, '') from 无线终端");
    }

    // Every insert into `table` (GBK) fails as the server would fail it.
    void failInsertsOf(const std::string& table)
    {
        m_db.setFaultInjector([table](std::string_view sql) {
            std::string lower = platform::text::asciiLower(sql);
            return lower.find("insert") != std::string::npos && sql.find(table) != std::string_view::npos
                ? std::string("injected failure")
                : std::string();
        });
    }
    void failNothing() { m_db.setFaultInjector({}); }

private:
    // Through a connection of its own, so the page's connection keeps its state.
    void run(const char* utf8Sql, const tavrin::db::Params& params)
    {
        tavrin::db::Database db(m_instance.settings());
        tavrin::db::Status status = db.execute(platform::text::utf8ToGbk(utf8Sql), params);
        ASSERT_TRUE(status.ok()) << status.errorText;
    }
    std::vector<std::string> rows(const char* utf8Sql)
    {
        tavrin::db::Database db(m_instance.settings());
        tavrin::db::ResultRows result;
        tavrin::db::Status status = db.query(platform::text::utf8ToGbk(utf8Sql), {}, result);
        EXPECT_TRUE(status.ok()) << status.errorText;
        std::vector<std::string> texts;
        for (const tavrin::db::Row& row : result.rows)
            texts.push_back(platform::text::gbkToUtf8(tavrin::db::valueText(row.at(0))));
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    testsupport::MocyInstance m_instance;
    tavrin::db::Database m_db;
    tavrin::db::Query m_stations, m_terminals;
    tavrin::db::UpdateSql m_stationUpdates = tavrin::SettingsGrids::CatalogueUpdates(tavrin::GridTarget::Stations);
    tavrin::db::UpdateSql m_terminalUpdates = tavrin::SettingsGrids::CatalogueUpdates(tavrin::GridTarget::Terminals);
};

} // namespace guitest
