// The quillet program itself, as separate processes in a registered shop.

#include "tests/dish-serving/startup-gui/ShopFixture.h"

#include "platform/winmsg/Messaging.h"
#include "platform/winmsg/Window.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace startup_test;
namespace winmsg = platform::winmsg;

namespace {

const std::string kProgram = FOH_BINARY_DIR "/dish-serving/quillet";

class ProgramTest : public ShopFixture {
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        // The shipped database, so the pass window finds its tables.
        for (const char* file : {"sydat_Data.MDF", "sydat_Log.LDF"})
            std::filesystem::copy_file(std::string(FOH_BINARY_DIR "/dat/") + file, shop + "/dat/" + file,
                std::filesystem::copy_options::overwrite_existing);
        attach("Store1", shop + "/dat/sydat_Data.MDF", shop + "/dat/sydat_Log.LDF");
        writeSetup("[SYSTEM]\r\nNet_Loc=1\r\n[NETDB]\r\nDataBase=Store1\r\n");
        folder = winmsg::MessageFolder::open();
        ASSERT_TRUE(folder);
    }
    void TearDown() override
    {
        for (pid_t pid : m_children) {
            if (::kill(pid, 0) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
        ShopFixture::TearDown();
    }

    // Starts quillet in the shop, offscreen, its standard error into `errors`.
    pid_t startQuillet(const std::string& errors)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        m_children.push_back(pid);
        return pid;
    }
    // The "Quillet" window of a process, once it is there.
    winmsg::WindowHandle windowOf(pid_t pid)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& info : winmsg::listWindows(*folder))
                if (info.pid == pid && info.title == "Quillet")
                    return info.handle;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return winmsg::NoWindow;
    }
    // The exit status, or -1 when the process runs on past the deadline.
    static int exitOf(pid_t pid)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    std::optional<winmsg::MessageFolder> folder;

private:
    std::vector<pid_t> m_children;
};

} // namespace

TEST_F(ProgramTest, ASecondStartClosesTheRunningCopyAndMessageSixteenEndsIt)
{
    const pid_t first = startQuillet(root.file("first.err"));
    ASSERT_NE(windowOf(first), winmsg::NoWindow) << testsupport::TempFolder::contents(root.file("first.err"));
    const pid_t second = startQuillet(root.file("second.err"));
    EXPECT_EQ(exitOf(first), 0);
    const auto window = windowOf(second);
    ASSERT_NE(window, winmsg::NoWindow) << testsupport::TempFolder::contents(root.file("second.err"));
    const auto answer = winmsg::sendMessage(*folder, window, {16, 0, 1});
    EXPECT_TRUE(answer.result.isOk()) << answer.result.message();
    EXPECT_EQ(exitOf(second), 0);
    EXPECT_FALSE(winmsg::windowInfo(*folder, window)) << "the message window goes with the program";
}

TEST_F(ProgramTest, ACopyThatNeverAnswersDelaysTheStartByTheBoundOnly)
{
    auto silent = winmsg::Window::create(*folder, "w_cc_main", "Quillet");
    ASSERT_TRUE(silent);
    const pid_t quillet = startQuillet(root.file("quillet.err"));
    const auto window = windowOf(quillet);
    ASSERT_NE(window, winmsg::NoWindow);
    EXPECT_NE(testsupport::TempFolder::contents(root.file("quillet.err")).find("did not answer"), std::string::npos);
    winmsg::postMessage(*folder, window, {16, 0, 1});
    EXPECT_EQ(exitOf(quillet), 0);
}
