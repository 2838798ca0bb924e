#pragma once

// The database under the settings page test: stations, terminals and categories put
// in, the stored rows read out as short texts, and a failure injected into the
// inserts of one table.

#include "SettingsGridStore.h"
#include "SettingsPageRules.h"
#include "platform/text/Gbk.h"

#include <algorithm>
#include <string>
#include <vector>

namespace guitest {

class MemoryGridStore final : public tavrin::SettingsGridStore {
public:
    std::optional<std::vector<tavrin::GridValues>> Stations() override { return stations; }
    std::optional<std::vector<tavrin::GridValues>> Terminals(const std::string& computer) override
    {
        std::vector<tavrin::GridValues> local;
        for (const auto& terminal : terminals)
            for (const auto& station : stations)
                if (station[0] == terminal[2] && platform::text::equalsIgnoringAsciiCase(station[2], computer))
                    local.push_back(terminal);
        return local;
    }
    bool ComputerHasStation(const std::string& computer) override
    {
        return std::any_of(stations.begin(), stations.end(),
            [&](const auto& s) { return platform::text::equalsIgnoringAsciiCase(s[2], computer); });
    }
    std::vector<std::pair<std::string, std::string>> TableCategories() override { return categories; }
    bool SaveTerminals(const std::vector<tavrin::RowChange>& changes) override
    {
        return apply(
            terminals, changes, false, [](const auto& a, const auto& b) { return a[0] == b[0] && a[2] == b[2]; });
    }
    bool SaveStations(const std::vector<tavrin::RowChange>& changes) override
    {
        if (!apply(stations, changes, failStations, [](const auto& a, const auto& b) { return a[0] == b[0]; }))
            return false;
        std::erase_if(terminals, [&](const auto& t) {
            return std::none_of(stations.begin(), stations.end(), [&](const auto& s) { return s[0] == t[2]; });
        });
        return true;
    }
    void Close() override { }

    template <typename Same>
    static bool apply(std::vector<tavrin::GridValues>& table, const std::vector<tavrin::RowChange>& changes,
        bool failInsert, Same same)
    {
        std::vector<tavrin::GridValues> copy = table;
        for (const auto& change : changes) {
            auto found = change.old.empty()
                ? copy.end()
                : std::find_if(copy.begin(), copy.end(), [&](const auto& r) { return same(r, change.old); });
            if (change.kind == tavrin::RowChange::Kind::Delete && found != copy.end())
                copy.erase(found);
            else if (change.kind == tavrin::RowChange::Kind::Modify && found != copy.end())
                *found = change.values;
            else if (change.kind == tavrin::RowChange::Kind::Insert) {
                if (failInsert)
                    return false;
                copy.push_back(change.values);
            }
        }
        table = copy;
        return true;
    }

    std::vector<tavrin::GridValues> stations, terminals;
    std::vector<std::pair<std::string, std::string>> categories;
    bool failStations = false;
};

class SettingsPageDatabase {
public:
    bool ready() const { return true; }
    std::string error() const { return {}; }
    tavrin::SettingsGridStore& store() { return m_store; }

    void addStation(const std::string& number, const std::string& computer)
    {
        m_store.stations.push_back({number, "", computer, "COM1", "1"});
    }
    void addTerminal(const std::string& station, const std::string& number)
    {
        m_store.terminals.push_back({number, "", station, "1"});
    }
    void addCategory(const std::string& number, const std::string& utf8Name)
    {
        m_store.categories.push_back({number, platform::text::utf8ToGbk(utf8Name)});
    }
    // "编号/名称/计算机" of every stored station, by number (UTF-8).
    std::vector<std::string> stations() const
    {
        std::vector<std::string> rows;
        for (const auto& s : m_store.stations)
            rows.push_back(s[0] + "/" + platform::text::gbkToUtf8(s[1]) + "/" + s[2]);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // "基站编号/编号/可用状态" of every stored terminal, sorted.
    std::vector<std::string> terminals() const
    {
        std::vector<std::string> rows;
        for (const auto& t : m_store.terminals)
            rows.push_back(t[2] + "/" + t[0] + "/" + t[3]);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    void failInsertsOf(const std::string&) { m_store.failStations = true; }
    void failNothing() { m_store.failStations = false; }

private:
    MemoryGridStore m_store;
};

} // namespace guitest
