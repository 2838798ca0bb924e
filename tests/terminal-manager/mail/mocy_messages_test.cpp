// The message database over mocy as an installation sets it up: the rows a batch
// stores, a batch that fails half-way, the station computers a receiver reaches,
// the mailbox and its deletions, and a station's address.

#include "terminal-manager/mail/MocyMessageDatabase.h"
#include "terminal-manager/mail/ShortMessages.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/db/Database.h"
#include "terminal-manager/db/QueryFunctions.h"
#include "terminal-manager/link/AppError.h"
#include "tests/support/MocyInstance.h"

#include <gtest/gtest.h>

using namespace tavrin;
using platform::text::utf8ToGbk;

namespace {

std::string g(const char* utf8) { return utf8ToGbk(utf8); }

class MocyMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_mocy.ready()) << m_mocy.error();
        m_db.setSettings(m_mocy.settings());
        m_messageConnection.setSettings(m_mocy.settings());
        db::SetMainDatabase(&m_db);
    }
    void TearDown() override { db::SetMainDatabase(nullptr); }

    void exec(const char* utf8Sql) { db::ExecSql(g(utf8Sql)); }
    std::vector<std::vector<std::string>> rows(const char* utf8Sql)
    {
        db::Query query;
        EXPECT_TRUE(db::OpenQuery(query, g(utf8Sql)));
        std::vector<std::vector<std::string>> texts;
        for (std::size_t i = 0; i < query.rowCount(); ++i) {
            texts.emplace_back();
            for (const db::Value& value : query.row(i))
                texts.back().push_back(platform::text::gbkToUtf8(db::valueText(value)));
        }
        return texts;
    }
    std::vector<std::vector<std::string>> messages()
    {
        return rows("Select 编号, 发送机编号, 接受机编号, 内容, 是否已发送 From 短信信箱 Order By 编号");
    }

    testsupport::MocyInstance m_mocy;
    db::Database m_db;
    db::Database m_messageConnection;
    MocyMessageDatabase m_database{m_messageConnection};
};

using Rows = std::vector<std::vector<std::string>>;

} // namespace

TEST_F(MocyMessages, ABatchStoresConsecutiveNumbersPastNineAndTheDefaultFlag)
{
    exec("Insert Into 短信信箱 (编号, 发送机编号, 接受机编号, 内容) Values (9, '001', '002', 'old')");
    ASSERT_TRUE(m_database.StoreShortMessages({"003", "017"}, "hi"));
    EXPECT_EQ(messages(),
        (Rows{{"9", "001", "002", "old", "0"}, {"10", "200", "003", "hi", "0"}, {"11", "200", "017", "hi", "0"}}))
        << "10 and 11 follow 9 as numbers, not as text";
    EXPECT_FALSE(m_messageConnection.inTransaction());
}

TEST_F(MocyMessages, ASecondInsertThatFailsLeavesNoRowAndNotifiesNobody)
{
    int inserts = 0;
    m_messageConnection.setFaultInjector([&](std::string_view sql) -> std::string {
        return sql.starts_with("Insert") && ++inserts == 2 ? "disk full" : "";
    });
    std::vector<std::string> told;
    auto notify = [&](std::string_view computer, std::string_view) {
        told.emplace_back(computer);
        return true;
    };
    exec("Insert Into 无线基站 (编号, 名称, 状态, 计算机, 串口) Values ('01', 'a', '1', 'PC1', 'COM1')");
    exec("Insert Into 无线终端 (编号, 可用状态, 出厂号, 基站编号) Values ('003', '1', '', '01')");

    EXPECT_EQ(SendShortMessages({"003", "017"}, "hi", m_database, notify), SendOutcome::Failed);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(m_messageConnection.inTransaction());

    m_messageConnection.setFaultInjector({});
    EXPECT_EQ(SendShortMessages({"003"}, "hi", m_database, notify), SendOutcome::Stored) << "the connection goes on";
    EXPECT_EQ(told, (std::vector<std::string>{"PC1"}));
}

TEST_F(MocyMessages, AConnectionThatCannotBeMadeGoesToTheErrorHandler)
{
    db::DatabaseSettings wrong = m_mocy.settings();
    wrong.DatabasePassword += "x";
    m_messageConnection.setSettings(wrong);
    EXPECT_THROW(m_database.StoreShortMessages({"003"}, "hi"), AppError);
}

TEST_F(MocyMessages, AReceiverReachesTheComputersOfItsStationsInUseWhereItIsUsable)
{
    exec("Insert Into 无线基站 (编号, 名称, 状态, 计算机, 串口) Values "
         "('01', 'a', '1', 'PC1', 'COM1'), ('02', 'b', '1', 'PC2', 'COM1'), ('03', 'c', '0', 'PC3', 'COM1'), "
         "('04', 'd', '1', 'PC4', 'COM1')");
    exec("Insert Into 无线终端 (编号, 可用状态, 出厂号, 基站编号) Values "
         "('003', '1', '', '01'), ('003', '1', '', '02'), ('003', '1', '', '03'), ('003', '0', '', '04'), "
         "('017', '1', '', '04')");
    EXPECT_EQ(m_database.StationComputers("003"), (std::vector<std::string>{"PC1", "PC2"}))
        << "not the station out of use, not where the terminal is unusable";
    EXPECT_EQ(m_database.StationComputers("017"), (std::vector<std::string>{"PC4"}));
    EXPECT_TRUE(m_database.StationComputers("005").empty());
    EXPECT_TRUE(m_database.StationComputers("' Or 1=1 --").empty()) << "the receiver is a bound value";
}

TEST_F(MocyMessages, TheMailboxListsAndDeletesOnlyItsOwnRows)
{
    exec("Insert Into 短信信箱 (编号, 发送机编号, 接受机编号, 内容, 是否已发送) Values "
         "(1, '200', '003', 'a', '0'), (2, '200', '017', 'b', '1'), (3, '200', '005', 'c', '0'), "
         "(4, '001', '005', 'd', '1')");
    std::vector<MailboxRow> outbox = m_database.MailboxRows(MailboxTag::Outbox);
    EXPECT_EQ(outbox, (std::vector<MailboxRow>{{"1", "200", "003", "a"}, {"3", "200", "005", "c"}}));
    ASSERT_TRUE(m_database.DeleteMailboxRow("3"));
    EXPECT_EQ(m_database.MailboxRows(MailboxTag::Outbox).size(), 1u);
    ASSERT_TRUE(m_database.DeleteMailbox(MailboxTag::Outbox));
    EXPECT_EQ(messages(), (Rows{{"2", "200", "017", "b", "1"}, {"4", "001", "005", "d", "1"}}));

    m_db.setFaultInjector([](std::string_view sql) { return sql.starts_with("Delete") ? "locked" : ""; });
    EXPECT_FALSE(m_database.DeleteMailbox(MailboxTag::Inbox));
    m_db.setFaultInjector({});
    EXPECT_EQ(m_database.MailboxRows(MailboxTag::Inbox).size(), 2u);
}

TEST_F(MocyMessages, AStationsAddressIsItsStoredIp)
{
    exec("Insert Into 站地址 (编号, 站IP) Values ('01', '127.0.0.1'), ('02', '')");
    EXPECT_EQ(m_database.StationAddress("01"), "127.0.0.1");
    EXPECT_EQ(m_database.StationAddress("02"), "");
    EXPECT_EQ(m_database.StationAddress("09"), std::nullopt);
}
