#include "platform/process/Processes.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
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
