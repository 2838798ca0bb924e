#pragma once

// What the message page, the mailbox and the network sender ask of tavrin's own
// database: storing a batch of short messages, the computers that serve a
// terminal's stations, the mailbox's rows and their deletion, and a station's
// network address. The real one runs the statements over the query layer; tests
// can put a fake in its place. Texts are GBK. Main thread only.

#include <optional>
#include <string>
#include <vector>

namespace tavrin {

// The mailbox a TRecEmailFrm shows, by its form tag: the rows whose 是否已发送 is
// the tag written as text.
enum class MailboxTag { Outbox = 0, Inbox = 1 };

// One 短信信箱 row as the mailbox lists it.
struct MailboxRow {
    std::string number; // 编号
    std::string sender; // 发送机编号
    std::string receiver; // 接受机编号
    std::string text; // 内容
    bool operator==(const MailboxRow&) const = default;
};

class MessageDatabase {
public:
    virtual ~MessageDatabase() = default;

    // One 短信信箱 row a receiver, in list order, in one transaction: all of them or
    // none. False on a database error (rolled back). A connection that cannot be
    // made is no database error: it throws, for the application's handler.
    virtual bool StoreShortMessages(const std::vector<std::string>& receivers, const std::string& text) = 0;
    // The 计算机 of every station in use that serves a usable terminal numbered
    // receiver, in the result's order; empty when the query fails.
    virtual std::vector<std::string> StationComputers(const std::string& receiver) = 0;

    // The mailbox's rows in the database's order; empty when they cannot be read.
    virtual std::vector<MailboxRow> MailboxRows(MailboxTag tag) = 0;
    // False when the deletion failed (rolled back).
    virtual bool DeleteMailboxRow(const std::string& number) = 0;
    virtual bool DeleteMailbox(MailboxTag tag) = 0;

    // The 站IP of the station, when it has a row.
    virtual std::optional<std::string> StationAddress(const std::string& station) = 0;
};

} // namespace tavrin
