#pragma once

// The message database over tavrin's own database mocy: the batch of short
// messages goes through the message connection (the main form's MainThreadDB) in
// one transaction, whose first insert takes the write lock (BEGIN IMMEDIATE), so
// two computers storing at once cannot both take the same 编号; the lookups and the
// mailbox go through the query layer's main connection (Db). Every value is bound,
// none is spliced into a statement. Main thread only.

#include "terminal-manager/mail/MessageDatabase.h"

namespace tavrin::db {
class Database;
}

namespace tavrin {

class MocyMessageDatabase final : public MessageDatabase {
public:
    explicit MocyMessageDatabase(db::Database& messageConnection)
        : m_messageConnection(messageConnection)
    {
    }

    bool StoreShortMessages(const std::vector<std::string>& receivers, const std::string& text) override;
    std::vector<std::string> StationComputers(const std::string& receiver) override;
    std::vector<MailboxRow> MailboxRows(MailboxTag tag) override;
    bool DeleteMailboxRow(const std::string& number) override;
    bool DeleteMailbox(MailboxTag tag) override;
    std::optional<std::string> StationAddress(const std::string& station) override;

private:
    db::Database& m_messageConnection;
};

} // namespace tavrin
