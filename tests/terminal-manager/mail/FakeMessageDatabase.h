#pragma once

// An in-memory MessageDatabase: rows, stations and addresses a test sets up, a
// failure it can switch on, and a record of the calls.

#include "terminal-manager/mail/MessageDatabase.h"

#include <map>
#include <string>
#include <vector>

namespace mailtest {

class FakeMessageDatabase final : public tavrin::MessageDatabase {
public:
    bool StoreShortMessages(const std::vector<std::string>& receivers, const std::string& text) override
    {
        stores.push_back({receivers, text});
        if (failStore)
            return false;
        for (const std::string& receiver : receivers)
            rows.push_back({std::to_string(nextNumber++), "200", receiver, text, "0"});
        return true;
    }
    std::vector<std::string> StationComputers(const std::string& receiver) override
    {
        lookups.push_back(receiver);
        auto found = computers.find(receiver);
        return found == computers.end() ? std::vector<std::string>{} : found->second;
    }
    std::vector<tavrin::MailboxRow> MailboxRows(tavrin::MailboxTag tag) override
    {
        std::vector<tavrin::MailboxRow> listed;
        for (const Row& row : rows)
            if (row.sent == tagText(tag))
                listed.push_back({row.number, row.sender, row.receiver, row.text});
        return listed;
    }
    bool DeleteMailboxRow(const std::string& number) override
    {
        if (failDelete)
            return false;
        std::erase_if(rows, [&](const Row& row) { return row.number == number; });
        return true;
    }
    bool DeleteMailbox(tavrin::MailboxTag tag) override
    {
        if (failDelete)
            return false;
        std::erase_if(rows, [&](const Row& row) { return row.sent == tagText(tag); });
        return true;
    }
    std::optional<std::string> StationAddress(const std::string& station) override
    {
        auto found = addresses.find(station);
        if (found == addresses.end())
            return std::nullopt;
        return found->second;
    }

    struct Row {
        std::string number, sender, receiver, text, sent;
    };
    struct Store {
        std::vector<std::string> receivers;
        std::string text;
        bool operator==(const Store&) const = default;
    };
    static std::string tagText(tavrin::MailboxTag tag) { return tag == tavrin::MailboxTag::Outbox ? "0" : "1"; }

    std::vector<Row> rows;
    int nextNumber = 1;
    bool failStore = false;
    bool failDelete = false;
    std::map<std::string, std::vector<std::string>> computers;
    std::map<std::string, std::string> addresses;
    std::vector<Store> stores;
    std::vector<std::string> lookups;
};

} // namespace mailtest
