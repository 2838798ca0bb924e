// The tavrin executable as the host starts it (the host's handle as its argument),
// in a folder of the test's own with the test host (host_peer.py) and a base
// station on a pty: what reaches the host's request file, how a failed set-up
// ends, how soon a close ends the program whatever its answer wait, and that a
// message port held by another program leaves the polling running.

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/winmsg/Messaging.h"
#include "terminal-manager/app/TerminalSettings.h"
#include "terminal-manager/app/Tmystream.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/polling/ReplyLayout.h"
#include "tests/peers/basestation/BaseStationPeer.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/support/ListeningSocket.h"
#include "tests/support/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWmClose = 0x10;

// The peak memory a run may take, in kilobytes as getrusage gives it. The address
// sanitizer's shadow memory and quarantine come on top of the program's own.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kPeakLimitKb = 200 * 1024;
#else
constexpr long kPeakLimitKb = 100 * 1024;
#endif

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TavrinProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Short: the message folder's socket paths must fit in sockaddr_un.
        m_dir = m_temp.path();
        fs::create_directories(m_dir / "TXT");
        fs::create_directories(m_dir / "msg");
        fs::permissions(m_dir / "msg", fs::perms::owner_all, fs::perm_options::replace);
        // A copy, so that the program's folder (its TXT, settings, log, port map) is ours.
        fs::copy_file(TAVRIN_PROGRAM, m_dir / "tavrin");
        fs::permissions(m_dir / "tavrin", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("NAMED_EVENT_DIR", (m_dir / "events").c_str(), 1);
        m_host = std::make_unique<host_peer::HostPeerProcess>(
            HOST_PEER_SCRIPT, (m_dir / "msg").string(), (m_dir / "TXT").string());
        ASSERT_NE(m_host->handle(), 0) << "the host peer did not start";
        ASSERT_TRUE(m_station.writePortMap(m_dir.string(), "Com1"));
        ASSERT_TRUE(m_host->call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com1"]})"));
        ASSERT_TRUE(m_host->call(R"({"cmd": "write", "name": "点菜机", "lines": ["003 大厅 1"]})"));
    }

    void TearDown() override
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_host.reset();
        ::unsetenv("NAMED_EVENT_DIR");
    }

    void start()
    {
        std::string program = (m_dir / "tavrin").string();
        std::string handle = std::to_string(m_host->handle());
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("WINMSG_DIR=")
                && !std::string_view(*e).starts_with("QT_QPA_PLATFORM="))
                env.emplace_back(*e);
        env.push_back("WINMSG_DIR=" + (m_dir / "msg").string());
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {program.data(), handle.data(), nullptr};
        ASSERT_EQ(::posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    }

    // The exit status, or nothing when the program still runs after boundMs. What
    // the program used (its peak memory) is kept in m_usage.
    std::optional<int> waitExit(int boundMs)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
        while (Clock::now() < deadline) {
            int status = 0;
            pid_t done = ::wait4(m_pid, &status, WNOHANG, &m_usage);
            if (done == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    // The main form's handle from the program's greeting to the host.
    std::int64_t announcedForm()
    {
        auto announced = m_host->waitEvent("announced", 20000);
        if (!announced)
            return 0;
        return host_peer::intField(*announced, "handle").value_or(0);
    }

    std::vector<platform::winmsg::WindowInfo> windowsOfTheProgram(pid_t pid)
    {
        std::vector<platform::winmsg::WindowInfo> ours;
        auto folder = platform::winmsg::MessageFolder::openAt((m_dir / "msg").string());
        if (!folder)
            return ours;
        for (const auto& window : platform::winmsg::listWindows(*folder))
            if (window.pid == pid)
                ours.push_back(window);
        return ours;
    }

    void writeSetting(tavrin::SettingKey key, const std::string& value)
    {
        tavrin::Tmystream((m_dir / "tavrin.dat").string(), tavrin::Tmystream::Mode::ReadWrite)
            .WriteSetting(tavrin::settingKeyName(key), value);
    }

    testsupport::TempFolder m_temp{"tvp"};
    fs::path m_dir;
    std::unique_ptr<host_peer::HostPeerProcess> m_host;
    peers::BaseStationPeer m_station;
    pid_t m_pid = -1;
    rusage m_usage{};
};

} // namespace

TEST_F(TavrinProcessTest, OrderOfTwoRecordsInTwoPacketsReachesTheHostWithAllNineFieldsAndItsTimes)
{
    // Fields 7, 5, 4, 12, 2, 1, then the time (hours, minutes, seconds each + 1), 4, 1.
    const std::string first = std::string("0000012"
                                          "00034"
                                          "0002"
                                          "ABCDEFGHIJKL"
                                          "01"
                                          "1")
        + "\x0D\x1F\x01" + "WXYZ9";
    const std::string second = std::string("0000013"
                                           "00035"
                                           "0003"
                                           "MNOPQRSTUVWX"
                                           "02"
                                           "2")
        + "\x18\x3C\x3C" + "STUV8";
    ASSERT_EQ(first.size(), 39u);
    ASSERT_EQ(second.size(), 39u);
    ASSERT_TRUE(m_host->call(R"({"cmd": "answers", "table": {"DC   003": ["OK"]}})"));
    m_station.setTerminal(3, {});
    m_station.queueRequest(3, 18, first + second, 39);
    start();
    ASSERT_NE(announcedForm(), 0);
    auto request = m_host->waitEvent("request", 30000);
    ASSERT_TRUE(request) << "no request reached the host";
    EXPECT_EQ(readFile(m_dir / "TXT" / "T1.Txt"),
        "DC   003\r\n"
        "0000012 00034 0002 ABCDEFGHIJKL 01 1 12:30:00 WXYZ 9\r\n"
        "0000013 00035 0003 MNOPQRSTUVWX 02 2 23:59:59 STUV 8\r\n");
}

TEST_F(TavrinProcessTest, SettingsFileThatIsAFolderEndsTheProgramWithItsErrorAndNoWindowLeft)
{
    fs::create_directory(m_dir / "tavrin.dat");
    start();
    pid_t pid = m_pid;
    // The host has the program's handle before the set-up reads the settings.
    EXPECT_NE(announcedForm(), 0);
    // Then the windows go, and the error's box waits for the operator (or a SIGTERM).
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!windowsOfTheProgram(pid).empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(windowsOfTheProgram(pid).empty());
    ::kill(pid, SIGTERM);
    std::optional<int> status = waitExit(20000);
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 1);
    std::string log = readFile(m_dir / "tavrin.txt");
    EXPECT_NE(log.find("EReadError"), std::string::npos) << log;
    EXPECT_NE(log.find("tavrin.dat"), std::string::npos) << log;
    EXPECT_TRUE(windowsOfTheProgram(pid).empty());
}

TEST_F(TavrinProcessTest, CloseEndsTheProgramAtOnceDuringTheLongestAnswerWait)
{
    writeSetting(tavrin::SettingKey::AnswerWaitTime, "65535");
    m_station.setTerminal(3, {});
    m_station.setMode(3, peers::TerminalMode::Silent);
    start();
    std::int64_t form = announcedForm();
    ASSERT_NE(form, 0);
    // Let the polling thread settle into its idle wait of the full answer time.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto folder = platform::winmsg::MessageFolder::openAt((m_dir / "msg").string());
    ASSERT_TRUE(folder);
    auto closedAt = Clock::now();
    ASSERT_TRUE(
        platform::winmsg::postMessage(*folder, static_cast<platform::winmsg::WindowHandle>(form), {kWmClose, 0, 0}));
    // Far below the 5 s the form gives the thread to end (and the 65 s of the wait).
    std::optional<int> status = waitExit(4000);
    ASSERT_TRUE(status) << "the program still ran 4 s after the close";
    EXPECT_EQ(*status, 0);
    EXPECT_LT(Clock::now() - closedAt, std::chrono::seconds(4));
    std::string log = readFile(m_dir / "tavrin.txt");
    EXPECT_EQ(log.find("did not end"), std::string::npos) << log;
}

TEST_F(TavrinProcessTest, TakenMessagePortIsLoggedAndPollingGoesOn)
{
    // Another program holds the port on all addresses.
    testsupport::ListeningSocket holder(testsupport::ListeningSocket::Scope::AllAddresses);
    ASSERT_NE(holder.port(), 0);
    const std::string port = std::to_string(holder.port());
    ::setenv("TAVRIN_MESSAGE_PORT", port.c_str(), 1);
    m_station.setTerminal(3, {});
    start();
    ::unsetenv("TAVRIN_MESSAGE_PORT");
    ASSERT_NE(announcedForm(), 0);
    // Polled again and again: the program runs on without its server.
    const std::string poll = peers::pollFrame(3);
    auto deadline = Clock::now() + std::chrono::seconds(20);
    std::size_t polls = 0;
    while (polls < 3 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::vector<std::string> frames = m_station.frames();
        polls = static_cast<std::size_t>(std::count(frames.begin(), frames.end(), poll));
    }
    EXPECT_GE(polls, 3u);
    EXPECT_FALSE(waitExit(0)) << "the program ended";
    std::string log = readFile(m_dir / "tavrin.txt");
    EXPECT_NE(log.find("message server not started"), std::string::npos) << log;
    EXPECT_NE(log.find(port), std::string::npos) << log;
}

TEST_F(TavrinProcessTest, TerminalListThatIsAFifoLeavesTheProgramRunningAndClosable)
{
    // Opening a FIFO for reading waits for a writer, and the host never writes one.
    fs::remove(m_dir / "TXT" / "点菜机.Txt");
    ASSERT_EQ(::mkfifo((m_dir / "TXT" / "点菜机.Txt").c_str(), 0600), 0);
    start();
    pid_t pid = m_pid;
    std::int64_t form = announcedForm();
    ASSERT_NE(form, 0);
    // A hello answered: the set-up has ended and the message loop runs.
    ASSERT_TRUE(m_host->call(R"({"cmd": "hello"})"));
    ASSERT_TRUE(m_host->waitEvent("announced", 20000)) << "the program hangs in its set-up";
    auto folder = platform::winmsg::MessageFolder::openAt((m_dir / "msg").string());
    ASSERT_TRUE(folder);
    ASSERT_TRUE(
        platform::winmsg::postMessage(*folder, static_cast<platform::winmsg::WindowHandle>(form), {kWmClose, 0, 0}));
    std::optional<int> status = waitExit(20000);
    ASSERT_TRUE(status) << "the program did not end on the close";
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(windowsOfTheProgram(pid).empty());
}

TEST_F(TavrinProcessTest, AnswerOf40MegabytesIsCutToItsRepliesPacketsInFewMegabytes)
{
    m_station.setTerminal(3, {});
    m_station.queueRequest(3, 16, "0000101"); // CT: the bill of table 101
    start();
    std::int64_t form = announcedForm();
    ASSERT_NE(form, 0);
    ASSERT_TRUE(m_host->waitEvent("request", 30000)) << "no request reached the host";
    // The host's answer, written whole and renamed into place: 40 MB of bill lines.
    std::string answer = "CT   003\r\n";
    const std::string line = platform::text::utf8ToGbk("红烧肉 一份 38.00 元 ") + std::string(20, '.') + "\r\n";
    answer.reserve(40'000'000 + line.size());
    while (answer.size() < 40'000'000)
        answer += line;
    {
        std::ofstream out(m_dir / "TXT" / "R1.tmp", std::ios::binary);
        out << answer;
    }
    fs::rename(m_dir / "TXT" / "R1.tmp", m_dir / "TXT" / "R1.Txt");
    answer.clear();
    answer.shrink_to_fit();
    ASSERT_TRUE(m_host->call(
        R"({"cmd": "post", "message": 1280, "wparam": 0, "lparam": 1, "target": )" + std::to_string(form) + "}"));

    // The reply's first packet, as it always was: packet 1 of 254, the first rows.
    std::vector<tavrin::TTwoFlds> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({line.substr(0, line.size() - 2), ""});
    const std::string firstPacket = tavrin::LayoutPackets(rows).front();
    std::string reply;
    auto deadline = Clock::now() + std::chrono::seconds(30);
    while (reply.empty() && Clock::now() < deadline) {
        for (const std::string& frame : m_station.frames())
            if (frame.size() > 8 && static_cast<unsigned char>(frame[1]) == 3 && frame[3] != '\0')
                if (frame.find(firstPacket) != std::string::npos)
                    reply = frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(reply.empty()) << "the reply did not come";
    EXPECT_EQ(static_cast<unsigned char>(reply[6]), 254) << "packet total";
    EXPECT_EQ(static_cast<unsigned char>(reply[7]), 1) << "packet number";

    auto folder = platform::winmsg::MessageFolder::openAt((m_dir / "msg").string());
    ASSERT_TRUE(folder);
    ASSERT_TRUE(
        platform::winmsg::postMessage(*folder, static_cast<platform::winmsg::WindowHandle>(form), {kWmClose, 0, 0}));
    std::optional<int> status = waitExit(20000);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    // The program's whole peak, Qt and all; reading the answer whole took it to 370 MB.
    EXPECT_LT(m_usage.ru_maxrss, kPeakLimitKb) << "peak " << m_usage.ru_maxrss / 1024 << " MB";
}
