#include "terminal-manager/mail/MocyMessageDatabase.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/db/Database.h"
#include "terminal-manager/db/QueryFunctions.h"
#include "terminal-manager/db/SqlByName.h"
#include "terminal-manager/link/AppError.h"
#include "terminal-manager/mail/ShortMessages.h"

#include <charconv>

namespace tavrin {
namespace {

using platform::text::utf8ToGbk;

// 编号 is counted inside the insert itself, as a whole number.
const std::string& insertMessageSql()
{
    static const std::string sql = utf8ToGbk("Insert Into 短信信箱 (编号, 发送机编号, 接受机编号, 内容) "
                                             "Select IfNull(Max(编号), 0) + 1, :发送机编号, :接受机编号, :内容 "
                                             "From 短信信箱");
    return sql;
}

const std::string& stationComputersSql()
{
    static const std::string sql = utf8ToGbk("Select 计算机 From 无线基站 Where 状态 = '1' And 编号 In "
                                             "(Select 基站编号 From 无线终端 Where 可用状态 = '1' And 编号 = :编号)");
    return sql;
}

const std::string& mailboxSql()
{
    static const std::string sql
        = utf8ToGbk("Select 编号, 发送机编号, 接受机编号, 内容 From 短信信箱 Where 是否已发送 = :是否已发送");
    return sql;
}

std::string g(const char* utf8) { return utf8ToGbk(utf8); }

std::string tagText(MailboxTag tag) { return tag == MailboxTag::Outbox ? "0" : "1"; }

// The mailbox shows 编号 as text; it is bound back as the whole number it is.
db::Value numberValue(const std::string& number)
{
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc() && end == number.data() + number.size())
        return value;
    return number;
}

std::vector<std::string> firstColumn(const db::Query& query)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < query.rowCount(); ++i)
        texts.push_back(query.row(i).empty() ? std::string() : db::valueText(query.row(i)[0]));
    return texts;
}

} // namespace

bool MocyMessageDatabase::StoreShortMessages(const std::vector<std::string>& receivers, const std::string& text)
{
    // Not being able to connect is not this batch's failure: the handler reports it.
    db::Status begun = m_messageConnection.open();
    if (begun.ok())
        begun = m_messageConnection.startTransaction();
    if (!begun.ok())
        throw AppError(ErrorKind::Database, begun.errorText, std::string(kDatabaseEngineErrorClass));
    bool stored = true;
    for (const std::string& receiver : receivers) {
        db::Status status = m_messageConnection.execute(insertMessageSql(),
            {{g("发送机编号"), std::string(kLocalSenderNumber)}, {g("接受机编号"), receiver}, {g("内容"), text}});
        if (!status.ok()) {
            stored = false;
            break;
        }
    }
    if (stored && m_messageConnection.commit().ok())
        return true;
    if (!m_messageConnection.connected())
        m_messageConnection.open();
    m_messageConnection.rollback();
    return false;
}

std::vector<std::string> MocyMessageDatabase::StationComputers(const std::string& receiver)
{
    db::Query query;
    if (!db::OpenQuery(query, stationComputersSql(), {{g("编号"), receiver}}))
        return {};
    return firstColumn(query);
}

std::vector<MailboxRow> MocyMessageDatabase::MailboxRows(MailboxTag tag)
{
    db::Query query;
    std::vector<MailboxRow> rows;
    if (!db::OpenQuery(query, mailboxSql(), {{g("是否已发送"), tagText(tag)}}))
        return rows;
    for (std::size_t i = 0; i < query.rowCount(); ++i)
        rows.push_back({query.text(i, g("编号")), query.text(i, g("发送机编号")), query.text(i, g("接受机编号")),
            query.text(i, g("内容"))});
    return rows;
}

bool MocyMessageDatabase::DeleteMailboxRow(const std::string& number)
{
    db::Database* database = db::MainDatabase();
    return database
        && db::ExecSqlInTransaction(
            {g("Delete From 短信信箱 Where 编号 = :编号"), {{g("编号"), numberValue(number)}}}, *database);
}

bool MocyMessageDatabase::DeleteMailbox(MailboxTag tag)
{
    db::Database* database = db::MainDatabase();
    return database
        && db::ExecSqlInTransaction(
            {g("Delete From 短信信箱 Where 是否已发送 = :是否已发送"), {{g("是否已发送"), tagText(tag)}}}, *database);
}

std::optional<std::string> MocyMessageDatabase::StationAddress(const std::string& station)
{
    db::Statement statement = db::SqlStatementByName(g("SendMsg站IP"), station);
    db::Query query;
    if (!db::OpenQuery(query, statement.sql, statement.params) || query.rowCount() == 0)
        return std::nullopt;
    return firstColumn(query).front();
}

} // namespace tavrin
