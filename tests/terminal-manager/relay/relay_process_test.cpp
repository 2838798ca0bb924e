// The relay of one request on the thread's queue and the FakeClock: the request file and the
// host's notice, the answer wait and the outcome for the terminal, and the relay's
// failures, which must never let an old file pass for a new one.

#include "terminal-manager/link/ConversionError.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/relay/AnswerFile.h"
#include "terminal-manager/relay/TOperateFile.h"
#include "tests/support/SmallDisk.h"
#include "tests/terminal-manager/relay/RelayHarness.h"

using namespace relay_test;

namespace {

const std::string kLogin = "0000000001A001pass1234";

class RelayProcess : public RelayFixture {
protected:
    // Runs the relay and gives how long it blocked on the clock.
    double relay()
    {
        double start = m_clock.nowMs();
        relayRequest();
        return m_clock.nowMs() - start;
    }

    void expectBusyText()
    {
        EXPECT_EQ(m_link.texts, std::vector<std::string>{tavrin::BusyText()});
        EXPECT_EQ(m_outcome.kind, tavrin::RelayOutcome::Kind::Busy);
        EXPECT_TRUE(m_outcome.forgetRequest);
        EXPECT_EQ(m_link.packetSends, 0);
    }
};

} // namespace

TEST_F(RelayProcess, AnswerWithTheRequestsFirstLineBecomesTheReply)
{
    completeRequest(14, "0000001");
    answerWith({"ht   007", gbk("换台成功"), "Table 12"});
    EXPECT_LT(relay(), 1.0);

    ASSERT_EQ(m_host.posts.size(), 1u);
    EXPECT_EQ(m_host.posts[0].message, 0x500u);
    EXPECT_EQ(m_host.posts[0].wParam, 0);
    EXPECT_EQ(m_host.posts[0].lParam, 3);
    EXPECT_EQ(readFile(txt("T3.Txt")), "HT   007\r\n0000001 \r\n");
    EXPECT_EQ(m_outcome.requestLine, "HT   007");
    ASSERT_EQ(m_link.rows.size(), 2u);
    EXPECT_EQ(m_link.rows[0].Text, gbk("换台成功"));
    EXPECT_EQ(m_link.rows[1].Text, "Table 12");
    EXPECT_TRUE(m_link.rows[1].Value.empty());
    EXPECT_EQ(m_link.packetSends, 1);
    EXPECT_TRUE(m_link.texts.empty());
    EXPECT_FALSE(m_outcome.forgetRequest);
}

TEST_F(RelayProcess, OldAnswerIsRemovedBeforeTheRequestIsWritten)
{
    writeFile(txt("R3.Txt"), "HT   007\r\nstale\r\n");
    completeRequest(14, "0000001");
    relayRequest();
    // The old answer repeats the request line, but it was gone before the host was told.
    expectBusyText();
    EXPECT_FALSE(fs::exists(txt("R3.Txt")));
}

TEST_F(RelayProcess, NoAnswerWithin20SecondsGivesTheBusyText)
{
    completeRequest(14, "0000001");
    EXPECT_DOUBLE_EQ(relay(), 20000.0);
    expectBusyText();
    EXPECT_EQ(tavrin::BusyText(), bytes("CFB5 CDB3 B7B1 C3A6 2C C7EB C9D4 BAF3 D6D8 CAD4 21"));
}

TEST_F(RelayProcess, AnswerToAnotherRequestIsNotTaken)
{
    completeRequest(14, "0000001");
    answerWith({"HT   008", "not yours"});
    EXPECT_DOUBLE_EQ(relay(), 20000.0);
    expectBusyText();
}

TEST_F(RelayProcess, LateNoticeForAnotherPortDoesNotEndTheWait)
{
    completeRequest(14, "0000001", "Com1");
    tavrin::SaveTxtList("R2", {"HT   005", "port 2's answer"});
    m_host.onPost = [this](const Post&) {
        m_queue.post({tavrin::WM_HOSTCMD, 0, 2}); // port 2's late notice
        m_queue.post({tavrin::WM_HOSTCMD, 0, 0}); // a short-message code: dropped
        m_queue.post({tavrin::WM_HOSTREPLY, 0, 11}); // for the download: stays
        tavrin::SaveTxtList("R1", {"HT   007", "ours"});
        m_queue.post({tavrin::WM_HOSTCMD, 0, 1});
    };
    EXPECT_LT(relay(), 1.0);
    ASSERT_EQ(m_link.rows.size(), 1u);
    EXPECT_EQ(m_link.rows[0].Text, "ours");
    EXPECT_EQ(m_host.posts[0].lParam, 1);
    ASSERT_EQ(m_queue.size(), 1u);
    EXPECT_EQ(m_queue.takeFirstInRange(0, 0xFFFF, m_clock.nowMs()).message.message, tavrin::WM_HOSTREPLY);
}

TEST_F(RelayProcess, AnswerWithoutSecondLineGivesABusyReply)
{
    completeRequest(14, "0000001");
    answerWith({"HT   007"});
    relayRequest();
    ASSERT_EQ(m_link.rows.size(), 1u);
    EXPECT_EQ(m_link.rows[0].Text, tavrin::BusyText());
    EXPECT_EQ(m_link.packetSends, 1);
    EXPECT_TRUE(m_outcome.forgetRequest);
}

TEST_F(RelayProcess, QuitEndsTheWait)
{
    completeRequest(14, "0000001");
    m_host.onPost = [this](const Post&) { m_queue.quit(); };
    EXPECT_LT(relay(), 1.0);
    expectBusyText();
}

TEST_F(RelayProcess, PowerOnAndShortMessageDoNotWait)
{
    completeRequest(5, "");
    EXPECT_EQ(relay(), 0);
    EXPECT_EQ(readFile(txt("T3.Txt")), "KJ   007\r\n");
    EXPECT_EQ(m_host.posts.size(), 1u);
    EXPECT_TRUE(m_link.replies.empty());
    EXPECT_TRUE(m_link.texts.empty());
    EXPECT_EQ(m_outcome.kind, tavrin::RelayOutcome::Kind::Nothing);
    EXPECT_EQ(m_outcome.requestLine, "KJ   007");

    completeRequest(28, "015hello");
    EXPECT_EQ(relay(), 0);
    EXPECT_EQ(m_host.posts.size(), 2u);
    EXPECT_EQ(m_outcome.kind, tavrin::RelayOutcome::Kind::Ack);
    EXPECT_EQ(m_link.replies, std::vector<std::string>{bytes("00 07 F8 01 FE FF")});
}

TEST_F(RelayProcess, LogInAnswerSetsTheWaiterAndSendsTheResultFrame)
{
    completeRequest(29, kLogin);
    answerWith({"DL   007", "1xZHANG"});
    relayRequest();
    EXPECT_EQ(m_outcome.kind, tavrin::RelayOutcome::Kind::Login);
    ASSERT_EQ(m_link.logins.size(), 1u);
    EXPECT_EQ(m_link.logins[0].code, "A001");
    EXPECT_EQ(m_link.logins[0].name, "ZHANG");
    ASSERT_EQ(m_link.replies.size(), 1u);
    EXPECT_EQ(m_link.replies[0], tavrin::BuildResultFrame(7, 29, 1, "ZHANG     "));
    EXPECT_EQ(m_link.packetSends, 0);
}

TEST_F(RelayProcess, RefusedLogInAndPasswordChange)
{
    struct Case {
        const char* rule;
        std::uint8_t type;
        std::vector<std::string> answer;
        std::size_t logins;
        std::uint8_t result;
        std::string text;
    };
    const Case cases[] = {
        {"refused log-in logs the terminal off", 29, {"DL   007", "0 wrong pw"}, 1, 2, "wrong pw"},
        {"log-in answer without result line is a refusal", 29, {"DL   007"}, 1, 2, ""},
        {"accepted password change touches no log-in", 30, {"XGMM 007", "1 done"}, 0, 1, "done"},
        {"refused password change", 30, {"XGMM 007", "2"}, 0, 2, ""},
    };
    for (const Case& c : cases) {
        m_link.logins.clear();
        m_link.replies.clear();
        completeRequest(c.type, c.type == 29 ? kLogin : "old12345new12345");
        answerWith(c.answer);
        relayRequest();
        ASSERT_EQ(m_link.logins.size(), c.logins) << c.rule;
        if (c.logins) {
            EXPECT_EQ(m_link.logins[0].code, "") << c.rule;
            EXPECT_EQ(m_link.logins[0].name, "") << c.rule;
        }
        EXPECT_EQ(m_link.replies, std::vector<std::string>{tavrin::BuildResultFrame(7, c.type, c.result, c.text)})
            << c.rule;
    }
}

TEST_F(RelayProcess, PortNameWithoutDigitFailsBeforeAnyFile)
{
    completeRequest(14, "0000001", "ComX");
    EXPECT_THROW(relayRequest(), tavrin::ConversionError);
    EXPECT_TRUE(m_host.posts.empty());
    EXPECT_TRUE(fs::is_empty(m_dir / "TXT"));
}

// An answer file that cannot be removed could later be read as the answer.
TEST_F(RelayProcess, UndeletableOldAnswerFailsTheRelay)
{
    fs::create_directories(txt("R3.Txt") / "locked");
    writeFile(txt("T3.Txt"), "HT   007\r\nold request\r\n");
    completeRequest(14, "0000001");
    EXPECT_DOUBLE_EQ(relay(), 30 * 5.0); // 31 tries, 5 ms apart
    EXPECT_EQ(m_relay.removeAttempts, 31);
    EXPECT_EQ(m_relay.saveAttempts, 0);
    EXPECT_TRUE(m_host.posts.empty());
    EXPECT_FALSE(fs::exists(txt("T3.Txt")));
    expectBusyText();
    EXPECT_NE(logText().find("R3.Txt cannot be removed"), std::string::npos);
}

TEST_F(RelayProcess, UnwritableRequestIsNotAnnounced)
{
    writeFile(txt("T3.Txt"), "HT   007\r\nold request\r\n");
    completeRequest(29, kLogin);
    m_relay.failSaves = true;
    EXPECT_DOUBLE_EQ(relay(), 30 * 5.0);
    EXPECT_EQ(m_relay.saveAttempts, 31);
    EXPECT_TRUE(m_host.posts.empty());
    EXPECT_FALSE(fs::exists(txt("T3.Txt")));
    expectBusyText();
    std::string log = logText();
    EXPECT_NE(log.find("T3.Txt cannot be written"), std::string::npos);
    EXPECT_EQ(log.find("pass1234"), std::string::npos);
}

// The exchange folder on a disk of its own, full and then read-only: the terminal
// gets the busy text, the host hears nothing, and the log names the file and what is
// wrong with its disk.
TEST_F(RelayProcess, AFullOrReadOnlyExchangeDiskIsNamedInTheLog)
{
    testsupport::SmallDisk disk((m_dir / "TXT").string(), 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    struct Case {
        const char* fault;
        std::string logged; // the failed step
        fs::path path; // the file named
    };
    const Case cases[] = {
        {"full", "request file T3.Txt cannot be written: ", txt("T3.Txt")},
        // Not even the old answer's name can be removed from a read-only folder.
        {"read-only", "old answer R3.Txt cannot be removed: ", txt("R3.Txt")},
    };
    ASSERT_TRUE(disk.fill());
    for (const Case& c : cases) {
        if (c.fault == std::string("read-only")) {
            ASSERT_TRUE(disk.makeReadOnly());
        }
        m_link = {};
        m_host.posts.clear();
        completeRequest(14, "0000001");
        relayRequest();
        EXPECT_TRUE(m_host.posts.empty()) << c.fault;
        expectBusyText();
        EXPECT_FALSE(fs::exists(txt("T3.Txt"))) << c.fault;
        const std::string named = c.logged + "the disk of '" + c.path.string() + "' is " + c.fault
            + ": the file system on '" + disk.folder() + "'";
        EXPECT_NE(logText().find(named), std::string::npos) << logText();
        // The log stamps its entries by the second, on the test's clock.
        m_clock.set(m_clock.nowMs() + 1000);
    }
}

TEST_F(RelayProcess, FailedPowerOnRelayIsLoggedWithoutAReply)
{
    completeRequest(5, "");
    m_relay.failSaves = true;
    relayRequest();
    EXPECT_TRUE(m_host.posts.empty());
    EXPECT_TRUE(m_link.texts.empty());
    EXPECT_EQ(m_outcome.kind, tavrin::RelayOutcome::Kind::Nothing);
    EXPECT_NE(logText().find("T3.Txt cannot be written"), std::string::npos);
}

TEST_F(RelayProcess, RequestTheHostNeverHeardOfIsTakenBack)
{
    completeRequest(14, "0000001");
    m_host.accepts = false;
    EXPECT_EQ(relay(), 0);
    EXPECT_FALSE(fs::exists(txt("T3.Txt")));
    expectBusyText();
    EXPECT_NE(logText().find("host was not told"), std::string::npos);
}

class DownloadHandshake : public RelayFixture {
protected:
    void SetUp() override
    {
        RelayFixture::SetUp();
        m_table.SetDownloadRunning(1);
    }
};

TEST_F(DownloadHandshake, HostConfirmsTheMenuFiles)
{
    m_host.onPost = [this](const Post&) {
        m_queue.post({tavrin::WM_HOSTCMD, 0, 3}); // an answer notice: not for this wait
        m_queue.post({tavrin::WM_HOSTREPLY, 0, 5}); // dropped
        m_queue.post({tavrin::WM_HOSTREPLY, 0, 11});
    };
    double start = m_clock.nowMs();
    EXPECT_TRUE(m_relay.RequestDownloadData(m_table));
    EXPECT_LT(m_clock.nowMs() - start, 1.0);
    ASSERT_EQ(m_host.posts.size(), 1u);
    EXPECT_EQ(m_host.posts[0].message, 0x500u);
    EXPECT_EQ(m_host.posts[0].lParam, 11);
    EXPECT_EQ(m_queue.size(), 1u);
}

TEST_F(DownloadHandshake, NoConfirmationQuitOrStop)
{
    double start = m_clock.nowMs();
    EXPECT_FALSE(m_relay.RequestDownloadData(m_table));
    EXPECT_DOUBLE_EQ(m_clock.nowMs() - start, tavrin::kMenuFilesWaitMs);

    m_host.onPost = [this](const Post&) { m_table.SetDownloadRunning(0); };
    start = m_clock.nowMs();
    EXPECT_FALSE(m_relay.RequestDownloadData(m_table));
    EXPECT_LT(m_clock.nowMs() - start, 1.0);

    m_table.SetDownloadRunning(1);
    m_host.onPost = [this](const Post&) { m_queue.quit(); };
    EXPECT_FALSE(m_relay.RequestDownloadData(m_table));
}
