#include "platform/process/Processes.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

using namespace platform::process;
using testsupport::TempFolder;

namespace {

// Waits (bounded) until this process has no child left, zombies included, without
// reaping any itself: a zombie never goes away on its own.
bool noChildrenLeft()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        siginfo_t info{};
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void writeScript(const std::string& path, const std::string& body)
{
    TempFolder::write(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

} // namespace

TEST(ProcessTest, AStartedProgramRunsAndIsReaped)
{
    TempFolder folder;
    const std::string made = folder.file("made by touch");
    ASSERT_EQ(startProgram("/usr/bin/touch", {made}), StartResult::Started);
    EXPECT_TRUE(noChildrenLeft());
    EXPECT_TRUE(std::filesystem::exists(made));
}

TEST(ProcessTest, AProgramIsNamedByItsPathNotLookedUpOnPath)
{
    EXPECT_EQ(startProgram("touch", {"/tmp/never"}), StartResult::Failed);
    EXPECT_EQ(startProgram("/nonexistent/program"), StartResult::Failed);
}

TEST(ProcessTest, TheOpenerGetsTheAddressAsOneArgument)
{
    TempFolder folder;
    const std::string record = folder.file("arguments");
    writeScript(folder.file("xdg-open"), "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + "'\n");
    const std::string address = "https://a.example/x?a=1&b=;c d";
    EXPECT_EQ(openAddress(address, "/nonexistent:" + folder.path()), OpenResult::Opened);
    EXPECT_EQ(TempFolder::contents(record), address + "\n");
}

TEST(ProcessTest, NoOpenerAFailingOpenerAndForeignAddressesAreToldApart)
{
    TempFolder folder;
    writeScript(folder.file("xdg-open"), "exit 3\n");
    struct {
        const char* rule;
        std::string address;
        std::string path;
        OpenResult expected;
    } const cases[] = {
        {"an empty PATH has no opener", "https://a.example/", "", OpenResult::NoOpener},
        {"relative PATH entries are never searched", "https://a.example/", ".", OpenResult::NoOpener},
        {"an opener that fails", "https://a.example/", folder.path(), OpenResult::Failed},
        {"another scheme is refused", "file:///etc/passwd", folder.path(), OpenResult::NotAWebAddress},
        {"an option is no address", "--help", folder.path(), OpenResult::NotAWebAddress},
        {"a line break is refused", "https://a.example/\nx", folder.path(), OpenResult::NotAWebAddress},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openAddress(c.address, c.path), c.expected) << c.rule;
    EXPECT_TRUE(isWebAddress("HTTP://A.EXAMPLE"));
}

// The suite's programs ignore SIGPIPE; what they start must not inherit that (a
// pipeline in a started script would otherwise run on after its reader is gone).
TEST(ProcessTest, StartedProgramsBeginWithSigpipeAtItsDefault)
{
    TempFolder folder;
    const std::string record = folder.file("ignored");
    // SigIgn is the mask of ignored signals in hexadecimal; SIGPIPE (13) is 0x1000.
    const std::string body = "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > '" + record + "'\n";
    writeScript(folder.file("xdg-open"), body);
    writeScript(folder.file("program"), body);
    ignoreBrokenPipes();
    auto sigpipeIgnoredIn = [&]() -> std::optional<bool> {
        std::string mask = TempFolder::contents(record);
        if (mask.empty())
            return std::nullopt;
        return (std::stoull(mask, nullptr, 16) & (1ull << (SIGPIPE - 1))) != 0;
    };
    ASSERT_EQ(startProgram(folder.file("program")), StartResult::Started);
    EXPECT_TRUE(noChildrenLeft());
    EXPECT_EQ(sigpipeIgnoredIn(), std::optional<bool>(false)) << "started program";
    std::filesystem::remove(record);
    EXPECT_EQ(openAddress("https://a.example/", folder.path()), OpenResult::Opened);
    EXPECT_EQ(sigpipeIgnoredIn(), std::optional<bool>(false)) << "opener";
    // This process does ignore it.
    struct sigaction now { };
    ::sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    ::signal(SIGPIPE, SIG_DFL);
}
