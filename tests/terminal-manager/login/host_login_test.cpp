#include "platform/clock/Clock.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/login/HostLogin.h"
#include "terminal-manager/relay/TxtLists.h"

#include "tests/support/SmallDisk.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace tavrin;
namespace fs = std::filesystem;

namespace {

class HostLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setProgramPath(m_folder.path() + "/tavrin");
        InitTxtFolder();
        fs::create_directories(TxtFolder);
    }
    void TearDown() override { setProgramPath(""); }

    std::string dlPath() const { return TxtFolder + "DL.Txt"; }

    HostLogin login()
    {
        m_posts = 0;
        m_deadlines.clear();
        return HostLogin(m_clock, [this] {
            ++m_posts;
            m_fileAtPost = testsupport::readFile(dlPath());
            return true;
        });
    }
    // One log-in as the dialog runs it: started, then one turn of the caller's loop
    // after another until it is decided. `turn` is what happens during a turn (the
    // host's answer, the clock running on); without it the clock runs to the deadline.
    LoginResult run(HostLogin& hostLogin, std::string_view operatorText, std::string_view password,
        const std::function<void(double deadline)>& turn = {})
    {
        LoginResult result = hostLogin.start(operatorText, password);
        while (result == LoginResult::Waiting) {
            m_deadlines.push_back(hostLogin.deadlineMs());
            if (turn)
                turn(hostLogin.deadlineMs());
            else
                m_clock.set(hostLogin.deadlineMs());
            result = hostLogin.check();
        }
        return result;
    }
    // A host that answers on the first turn by running `answer`, and is silent after.
    std::function<void(double)> answeringOnce(std::function<void()> answer)
    {
        return [this, answer](double deadline) {
            if (m_deadlines.size() == 1)
                answer();
            else
                m_clock.set(deadline);
        };
    }

    // The host writes `file` into DL.Txt and sends its code 10.
    void hostAnswers(HostLogin& hostLogin, const std::string& file)
    {
        testsupport::writeFile(dlPath(), file);
        hostLogin.answerArrived();
    }
    // A host whose answers come one a turn, as given, and then falls silent.
    std::function<void(double)> answering(HostLogin& hostLogin, std::vector<std::string> files)
    {
        auto next = std::make_shared<std::size_t>(0);
        return [this, &hostLogin, files, next](double deadline) {
            if (*next < files.size())
                hostAnswers(hostLogin, files[(*next)++]);
            else
                m_clock.set(deadline);
        };
    }

    testsupport::TempFolder m_folder;
    platform::clock::FakeClock m_clock;
    int m_posts = 0;
    std::string m_fileAtPost;
    std::vector<double> m_deadlines;
};

TEST_F(HostLoginTest, RequestLineIsWrittenOwnerOnlyBeforeTheHostIsTold)
{
    struct Case {
        const char* operatorText;
        const char* password;
        std::string bytes;
    };
    const Case cases[] = {
        {"12", "ab", "12   ab\r\n"},
        {"1234", "", "1234 \r\n"},
        {"", "x", "     x\r\n"},
    };
    for (const Case& c : cases) {
        testsupport::writeFile(dlPath(), "1\r\n"); // an earlier answer, readable by all
        ::chmod(dlPath().c_str(), 0644);
        testsupport::writeFile(TxtFolder + "DLA.Txt", "old");
        HostLogin hostLogin = login();
        EXPECT_EQ(run(hostLogin, c.operatorText, c.password, answeringOnce([&] { hostLogin.answerArrived(); })),
            LoginResult::Refused)
            << c.operatorText;
        EXPECT_EQ(m_posts, 1);
        EXPECT_EQ(m_fileAtPost, c.bytes);
        struct stat info { };
        ASSERT_EQ(::stat(dlPath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_FALSE(fs::exists(TxtFolder + "DLA.Txt"));
    }
}

TEST_F(HostLoginTest, OnlyAFirstLineOfExactlyOneAccepts)
{
    struct Case {
        const char* rule;
        std::optional<std::string> answerFile; // nullopt: the host deletes DL.Txt
        LoginResult result;
    };
    const Case cases[] = {
        {"1 with a line end", "1\r\n", LoginResult::Accepted},
        {"1 without a line end", "1", LoginResult::Accepted},
        {"1 then more lines", "1\r\nwhatever\r\n", LoginResult::Accepted},
        {"blank before", " 1\r\n", LoginResult::Refused},
        {"blank after", "1 \r\n", LoginResult::Refused},
        {"0", "0\r\n", LoginResult::Refused},
        {"empty file", "", LoginResult::Refused},
        {"empty first line", "\r\n1\r\n", LoginResult::Refused},
        {"file missing", std::nullopt, LoginResult::Refused},
    };
    for (const Case& c : cases) {
        HostLogin hostLogin = login();
        auto answer = answeringOnce([&] {
            if (c.answerFile)
                testsupport::writeFile(dlPath(), *c.answerFile);
            else
                fs::remove(dlPath());
            hostLogin.answerArrived();
        });
        EXPECT_EQ(run(hostLogin, "12", "ab", answer), c.result) << c.rule;
        EXPECT_EQ(hostLogin.answer(), c.result == LoginResult::Accepted ? "1" : "0") << c.rule;
    }
}

TEST_F(HostLoginTest, CodeTenWithoutARewriteFindsTheRequestAndRefuses)
{
    HostLogin hostLogin = login();
    EXPECT_EQ(run(hostLogin, "1", "1", answeringOnce([&] { hostLogin.answerArrived(); })), LoginResult::Refused);
}

TEST_F(HostLoginTest, SilentHostTimesOutAtTwoSecondsAndALateAnswerOnlySetsTheAnswer)
{
    double start = m_clock.nowMs();
    std::vector<bool> waitingSeen;
    HostLogin hostLogin = login();
    auto silent = [&](double deadline) {
        EXPECT_EQ(deadline, start + kLoginWaitMs);
        // First stop just short of the deadline, then at it.
        m_clock.set(m_clock.nowMs() < deadline - 1 ? deadline - 1 : deadline);
        waitingSeen.push_back(hostLogin.isWaiting() && hostLogin.answer() == "10");
    };
    EXPECT_EQ(run(hostLogin, "12", "ab", silent), LoginResult::TimedOut);
    EXPECT_EQ(waitingSeen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(hostLogin.isWaiting());

    testsupport::writeFile(dlPath(), "1\r\n");
    hostLogin.answerArrived();
    EXPECT_EQ(hostLogin.answer(), "1");
    EXPECT_EQ(hostLogin.check(), LoginResult::TimedOut) << "the request's result stays what it was";

    // The next request waits again instead of taking the late "1".
    waitingSeen.clear();
    start = m_clock.nowMs();
    EXPECT_EQ(run(hostLogin, "12", "ab", silent), LoginResult::TimedOut);
    EXPECT_EQ(waitingSeen.front(), true);
}

// A request that timed out is still answered, later, once; nothing in DL.Txt says
// which request an answer is for, and the host may answer the next request before
// or after the late one. So during the next wait an acceptance counts only once no
// earlier answer is owed, a refusal refuses, and once both answers are in, the
// request after them is decided by its own answer alone.
TEST_F(HostLoginTest, ALateAnswerNeverLetsTheNextRequestIn)
{
    struct Case {
        const char* orders; // the host's orders that give these answers
        std::vector<std::string> inTheWait; // DL.Txt at each code 10 during the next wait
        LoginResult next;
        std::vector<std::string> afterTheWait; // the answer still to come
    };
    const Case cases[] = {
        {"late acceptance then the next's refusal, or the next's acceptance then a late refusal", {"1\r\n", "0\r\n"},
            LoginResult::Refused, {}},
        {"the next's refusal then the late acceptance, or a late refusal then the next's acceptance", {"0\r\n"},
            LoginResult::Refused, {"1\r\n"}},
        {"both accepted, in either order", {"1\r\n", "1\r\n"}, LoginResult::Accepted, {}},
        {"one acceptance in the wait, the other answer after it", {"1\r\n"}, LoginResult::TimedOut, {"0\r\n"}},
    };
    for (const Case& c : cases) {
        HostLogin hostLogin = login();
        ASSERT_EQ(run(hostLogin, "12", "ab"), LoginResult::TimedOut) << c.orders;
        EXPECT_EQ(hostLogin.owedAnswers(), 1u);
        m_deadlines.clear();
        EXPECT_EQ(run(hostLogin, "12", "xy", answering(hostLogin, c.inTheWait)), c.next) << c.orders;
        for (const std::string& file : c.afterTheWait)
            hostAnswers(hostLogin, file);
        EXPECT_EQ(hostLogin.owedAnswers(), 0u) << c.orders;
        for (const char* own : {"1\r\n", "0\r\n"}) {
            m_deadlines.clear();
            EXPECT_EQ(run(hostLogin, "12", "ab", answering(hostLogin, {own})),
                own[0] == '1' ? LoginResult::Accepted : LoginResult::Refused)
                << c.orders << ", then an answer of " << own[0];
        }
    }
}

// The host answers the late request and the waiting one close together: both answers
// are written into DL.Txt before tavrin reads it for the first code 10. The first
// read takes the file's last answer out of it, so the second code 10 finds no answer
// and refuses; read twice, a late acceptance written last would count as both answers
// and let the waiting request in, whatever its password. A code 10 that finds the
// request still there leaves it for the host.
TEST_F(HostLoginTest, TwoAnswersWrittenBeforeTheFirstIsReadAreNotReadTwice)
{
    for (const char* last : {"1\r\n", "0\r\n"}) {
        HostLogin hostLogin = login();
        ASSERT_EQ(run(hostLogin, "12", "ab"), LoginResult::TimedOut);
        m_deadlines.clear();
        EXPECT_EQ(run(hostLogin, "12", "xy", answeringOnce([&] {
            testsupport::writeFile(dlPath(), last[0] == '1' ? "0\r\n" : "1\r\n");
            testsupport::writeFile(dlPath(), last);
            hostLogin.answerArrived();
            hostLogin.answerArrived();
        })),
            LoginResult::Refused)
            << "the last answer written: " << last[0];
        EXPECT_EQ(hostLogin.owedAnswers(), 0u);
        EXPECT_FALSE(std::filesystem::exists(dlPath()));
    }
    HostLogin hostLogin = login();
    ASSERT_EQ(run(hostLogin, "12", "ab"), LoginResult::TimedOut);
    m_deadlines.clear();
    EXPECT_EQ(run(hostLogin, "12", "xy", answeringOnce([&] { hostLogin.answerArrived(); })), LoginResult::Refused);
    EXPECT_EQ(testsupport::readFile(dlPath()), "12   xy\r\n");
}

// Requests that time out one after another are owed an answer each; the answers
// are counted off in turn, and only then does an acceptance let anybody in.
TEST_F(HostLoginTest, EveryOwedAnswerIsCountedOffBeforeAnAcceptanceCounts)
{
    HostLogin hostLogin = login();
    ASSERT_EQ(run(hostLogin, "12", "ab"), LoginResult::TimedOut);
    ASSERT_EQ(run(hostLogin, "12", "ab"), LoginResult::TimedOut);
    EXPECT_EQ(hostLogin.owedAnswers(), 2u);
    m_deadlines.clear();
    EXPECT_EQ(run(hostLogin, "12", "ab", answering(hostLogin, {"1\r\n", "1\r\n"})), LoginResult::TimedOut);
    EXPECT_EQ(hostLogin.owedAnswers(), 1u);
    m_deadlines.clear();
    EXPECT_EQ(run(hostLogin, "12", "ab", answering(hostLogin, {"1\r\n", "1\r\n"})), LoginResult::Accepted);
    EXPECT_EQ(hostLogin.owedAnswers(), 0u);
}

// A host that never answers a request does not lock the operator out for good: the
// answer it owes is no longer expected once kOwedLoginAnswerMs have passed.
TEST_F(HostLoginTest, AnAnswerOwedTooLongIsNoLongerExpected)
{
    HostLogin hostLogin = login();
    const double first = m_clock.nowMs();
    ASSERT_EQ(run(hostLogin, "12", "ab"), LoginResult::TimedOut);
    m_deadlines.clear();
    EXPECT_EQ(run(hostLogin, "12", "ab", answering(hostLogin, {"1\r\n"})), LoginResult::TimedOut)
        << "the acceptance may be the first request's";
    EXPECT_EQ(hostLogin.owedAnswers(), 1u);
    m_clock.set(m_clock.nowMs() + kOwedLoginAnswerMs - (m_clock.nowMs() - first) - 1);
    m_deadlines.clear();
    EXPECT_EQ(run(hostLogin, "12", "ab", answering(hostLogin, {"1\r\n"})), LoginResult::TimedOut);
    m_clock.set(first + kOwedLoginAnswerMs + kLoginWaitMs + 1);
    m_deadlines.clear();
    EXPECT_EQ(run(hostLogin, "12", "ab", answering(hostLogin, {"1\r\n"})), LoginResult::Accepted);
}

TEST_F(HostLoginTest, UnwrittenRequestIsNotPostedAndNeverLogsThePassword)
{
    fs::create_directories(dlPath()); // a folder where the file should go
    HostLogin hostLogin = login();
    EXPECT_EQ(run(hostLogin, "12", "secret"), LoginResult::RequestNotWritten);
    EXPECT_FALSE(hostLogin.isWaiting());
    EXPECT_EQ(m_posts, 0);
    EXPECT_TRUE(m_deadlines.empty());
    const std::string log = testsupport::readFile(logFilePath());
    EXPECT_NE(log.find("DL.Txt"), std::string::npos);
    EXPECT_EQ(log.find("secret"), std::string::npos);
}

// The exchange folder on a disk of its own, full and then read-only: the request is
// not sent, and the log says what is wrong with the disk of DL.Txt.
TEST_F(HostLoginTest, AFullOrReadOnlyDiskUnderTheRequestIsNamedInTheLog)
{
    const std::string folder = TxtFolder.substr(0, TxtFolder.size() - 1);
    testsupport::SmallDisk disk(folder, 64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    ASSERT_TRUE(disk.fill());
    for (const char* fault : {"full", "read-only"}) {
        if (fault == std::string("read-only")) {
            ASSERT_TRUE(disk.makeReadOnly());
        }
        HostLogin hostLogin = login();
        EXPECT_EQ(run(hostLogin, "12", "secret"), LoginResult::RequestNotWritten) << fault;
        EXPECT_EQ(m_posts, 0);
        const std::string log = testsupport::readFile(logFilePath());
        EXPECT_NE(log.find("DL.Txt not written: the disk of '" + dlPath() + "' is " + fault + ": the file system on '"
                      + folder + "'"),
            std::string::npos)
            << log;
        EXPECT_EQ(log.find("secret"), std::string::npos);
    }
}

TEST_F(HostLoginTest, ASecondRequestWhileOneWaitsDoesNothing)
{
    std::optional<LoginResult> nested;
    HostLogin hostLogin = login();
    auto answer = answeringOnce([&] {
        nested = hostLogin.start("12", "ab");
        testsupport::writeFile(dlPath(), "1\r\n");
        hostLogin.answerArrived();
    });
    EXPECT_EQ(run(hostLogin, "12", "ab", answer), LoginResult::Accepted);
    EXPECT_EQ(nested, LoginResult::Busy);
    EXPECT_EQ(m_posts, 1);
}

} // namespace

TEST_F(HostLoginTest, AnAnswerThatCannotBeReadRefusesAndIsLogged)
{
    HostLogin hostLogin = login();
    ASSERT_EQ(hostLogin.start("12", "ab"), LoginResult::Waiting);
    EXPECT_EQ(hostLogin.answer(), "10");
    fs::remove_all(TxtFolder);
    testsupport::writeFile(TxtFolder.substr(0, TxtFolder.size() - 1), "a file where the folder was");
    hostLogin.answerArrived();
    EXPECT_EQ(hostLogin.answer(), "0");
    EXPECT_EQ(hostLogin.check(), LoginResult::Refused);
    EXPECT_NE(testsupport::readFile(logFilePath()).find("DL.Txt not read"), std::string::npos);
}

// The dialog ends while the request waits (the program ends): the wait is over at
// its next check, refused, and a late answer changes only the answer.
TEST_F(HostLoginTest, AnAbandonedRequestIsRefusedAtOnce)
{
    HostLogin hostLogin = login();
    const double start = m_clock.nowMs();
    auto abandoning = [&](double) { hostLogin.abandon(); };
    EXPECT_EQ(run(hostLogin, "12", "ab", abandoning), LoginResult::Refused);
    EXPECT_EQ(m_clock.nowMs(), start);
    EXPECT_EQ(hostLogin.answer(), "0");
    testsupport::writeFile(dlPath(), "1\r\n");
    hostLogin.answerArrived();
    EXPECT_EQ(hostLogin.check(), LoginResult::Refused);
}
