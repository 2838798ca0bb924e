#include "platform/clock/Clock.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/login/HostLogin.h"
#include "terminal-manager/relay/TxtLists.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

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
        LoginAnswer.clear();
    }
    void TearDown() override { setProgramPath(""); }

    std::string dlPath() const { return TxtFolder + "DL.Txt"; }

    // A host that, when told, runs `answer` on the first wait (or stays silent).
    HostLogin login(std::function<void()> answer = {})
    {
        m_posts = 0;
        m_deadlines.clear();
        return HostLogin(m_clock,
            {[this] {
                 ++m_posts;
                 m_fileAtPost = testsupport::readFile(dlPath());
                 return true;
             },
                [this, answer](double deadline) {
                    m_deadlines.push_back(deadline);
                    if (answer && m_deadlines.size() == 1)
                        answer();
                    else
                        m_clock.set(deadline);
                }});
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
        HostLogin hostLogin = login([] { HostLogin::answerArrived(); });
        EXPECT_EQ(hostLogin.run(c.operatorText, c.password), LoginResult::Refused) << c.operatorText;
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
        HostLogin hostLogin = login([&] {
            if (c.answerFile)
                testsupport::writeFile(dlPath(), *c.answerFile);
            else
                fs::remove(dlPath());
            HostLogin::answerArrived();
        });
        EXPECT_EQ(hostLogin.run("12", "ab"), c.result) << c.rule;
        EXPECT_EQ(LoginAnswer, c.result == LoginResult::Accepted ? "1" : "0") << c.rule;
    }
}

TEST_F(HostLoginTest, CodeTenWithoutARewriteFindsTheRequestAndRefuses)
{
    HostLogin hostLogin = login([] { HostLogin::answerArrived(); });
    EXPECT_EQ(hostLogin.run("1", "1"), LoginResult::Refused);
}

TEST_F(HostLoginTest, SilentHostTimesOutAtTwoSecondsAndALateAnswerOnlySetsLoginAnswer)
{
    double start = m_clock.nowMs();
    std::vector<bool> waitingSeen;
    HostLogin hostLogin(m_clock,
        {[] { return true; },
            [&](double deadline) {
                EXPECT_EQ(deadline, start + kLoginWaitMs);
                // First stop just short of the deadline, then at it.
                m_clock.set(m_clock.nowMs() < deadline - 1 ? deadline - 1 : deadline);
                waitingSeen.push_back(hostLogin.isWaiting() && LoginAnswer == "10");
            }});
    EXPECT_EQ(hostLogin.run("12", "ab"), LoginResult::TimedOut);
    EXPECT_EQ(waitingSeen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(hostLogin.isWaiting());

    testsupport::writeFile(dlPath(), "1\r\n");
    HostLogin::answerArrived();
    EXPECT_EQ(LoginAnswer, "1");

    // The next request waits again instead of taking the late "1".
    waitingSeen.clear();
    start = m_clock.nowMs();
    EXPECT_EQ(hostLogin.run("12", "ab"), LoginResult::TimedOut);
    EXPECT_EQ(waitingSeen.front(), true);
}

TEST_F(HostLoginTest, UnwrittenRequestIsNotPostedAndNeverLogsThePassword)
{
    fs::create_directories(dlPath()); // a folder where the file should go
    HostLogin hostLogin = login();
    EXPECT_EQ(hostLogin.run("12", "secret"), LoginResult::RequestNotWritten);
    EXPECT_EQ(m_posts, 0);
    EXPECT_TRUE(m_deadlines.empty());
    const std::string log = testsupport::readFile(logFilePath());
    EXPECT_NE(log.find("DL.Txt"), std::string::npos);
    EXPECT_EQ(log.find("secret"), std::string::npos);
}

TEST_F(HostLoginTest, ASecondRequestWhileOneWaitsDoesNothing)
{
    std::optional<LoginResult> nested;
    HostLogin* self = nullptr;
    HostLogin hostLogin = login([&] {
        nested = self->run("12", "ab");
        testsupport::writeFile(dlPath(), "1\r\n");
        HostLogin::answerArrived();
    });
    self = &hostLogin;
    EXPECT_EQ(hostLogin.run("12", "ab"), LoginResult::Accepted);
    EXPECT_EQ(nested, LoginResult::Busy);
    EXPECT_EQ(m_posts, 1);
}

} // namespace

TEST_F(HostLoginTest, AnAnswerThatCannotBeReadRefusesAndIsLogged)
{
    LoginAnswer = "10";
    fs::remove_all(TxtFolder);
    testsupport::writeFile(TxtFolder.substr(0, TxtFolder.size() - 1), "a file where the folder was");
    HostLogin::answerArrived();
    EXPECT_EQ(LoginAnswer, "0");
    EXPECT_NE(testsupport::readFile(logFilePath()).find("DL.Txt not read"), std::string::npos);
}
