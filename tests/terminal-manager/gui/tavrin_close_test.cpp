// How tavrin's own set-up and loop (runTavrin, what main calls) end, in this process
// under the offscreen platform with the real message boxes: a port that cannot be
// opened shows its box at start, and a close from the host (WM_CLOSE) or SIGTERM ends
// the program while that box is up and after the operator has closed it, with status
// 0 and no window left in the message folder. An error that ends the start shows the
// run-time's report in a box first.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "platform/winmsg/Messaging.h"
#include "terminal-manager/gui/TavrinProgram.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/support/WindowMouse.h"
#include "tests/terminal-manager/gui/TavrinRun.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWmClose = 0x10;

// The text of the message box on view, empty while none is up.
std::string shownBoxText()
{
    std::string text;
    tavrintest::onMainThread([&text] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                text = box->text().toStdString();
    });
    return text;
}

// Waits until a box with that text (or one containing it) is up.
bool waitForBox(const std::string& text)
{
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        if (shownBoxText().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The operator's OK on the box on view.
void pressOk()
{
    tavrintest::onMainThread([] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                testsupport::clickThroughWindow(*box->button(QMessageBox::Ok));
    });
}

std::size_t windowsOfThisProcess(const std::string& messageFolder)
{
    std::size_t count = 0;
    if (auto folder = platform::winmsg::MessageFolder::openAt(messageFolder))
        for (const auto& window : platform::winmsg::listWindows(*folder))
            count += window.pid == ::getpid() ? 1 : 0;
    return count;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

enum class Ending { HostsClose, Sigterm };
enum class When { BoxUp, BoxClosed };

struct CloseCase {
    const char* name;
    Ending ending;
    When when;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class TavrinCloseTest : public ::testing::TestWithParam<CloseCase> { };

} // namespace

TEST_P(TavrinCloseTest, EveryCloseEndsTheProgramAroundTheStartUpPortBox)
{
    const CloseCase& c = GetParam();
    tavrintest::ProgramFolder dir("tavrin_close");
    // Com1 names a device that is not there: opening it fails and shows the box.
    std::ofstream(dir.path() / "serial-ports.map") << "Com1=" << (dir.path() / "no-such-port").string() << "\n";
    host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange());
    ASSERT_NE(host.handle(), 0);
    ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com1"]})"));
    ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "点菜机", "lines": ["003 大厅 1"]})"));

    bool boxShown = false;
    bool closeSent = false;
    std::thread driver([&] {
        auto announced = host.waitEvent("announced", 20000);
        const auto form = static_cast<platform::winmsg::WindowHandle>(
            announced ? host_peer::intField(*announced, "handle").value_or(0) : 0);
        boxShown = form != 0 && waitForBox("打开通信端口(Com1)错误!");
        if (c.when == When::BoxClosed) {
            pressOk();
            // Answered by the main loop: the set-up has gone on and ended.
            host.command(R"({"cmd": "hello"})");
            host.waitEvent("announced", 20000);
        }
        if (c.ending == Ending::HostsClose) {
            auto folder = platform::winmsg::MessageFolder::openAt(dir.messageFolder());
            closeSent = folder && platform::winmsg::postMessage(*folder, form, {kWmClose, 0, 0});
        } else {
            closeSent = ::kill(::getpid(), SIGTERM) == 0;
        }
    });
    int status = dir.run(host.handle());
    driver.join();
    ASSERT_TRUE(boxShown) << "the port's box did not come";
    EXPECT_TRUE(closeSent);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(windowsOfThisProcess(dir.messageFolder()), 0u) << "a window file is left";
}

INSTANTIATE_TEST_SUITE_P(Closes, TavrinCloseTest,
    ::testing::Values(CloseCase{"HostsCloseWhileTheBoxIsUp", Ending::HostsClose, When::BoxUp},
        CloseCase{"SigtermWhileTheBoxIsUp", Ending::Sigterm, When::BoxUp},
        CloseCase{"HostsCloseAfterTheBoxWasClosed", Ending::HostsClose, When::BoxClosed},
        CloseCase{"SigtermAfterTheBoxWasClosed", Ending::Sigterm, When::BoxClosed}),
    [](const ::testing::TestParamInfo<CloseCase>& param) { return std::string(param.param.name); });

// The run-time's report of an error that ends the start: shown in a box, which the
// operator closes, and then the program ends with status 1 and no window left.
TEST(TavrinStartError, ErrorsThatEndTheStartAreShownInABoxFirst)
{
    struct Case {
        const char* name;
        const char* argument; // nullptr: the host's handle
        bool settingsFileAFolder;
        const char* boxText; // a part of it
    } cases[] = {
        {"argument not a number", "12x", false, "EConvertError: '12x' is not a valid integer value"},
        {"settings file a folder", nullptr, true, "EReadError: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavrintest::ProgramFolder dir("tavrin_start_error");
        if (c.settingsFileAFolder)
            fs::create_directory(dir.path() / "tavrin.dat");
        host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange());
        ASSERT_NE(host.handle(), 0);
        std::string text;
        std::size_t windowsWhileShown = 1;
        std::thread driver([&] {
            // The application is made inside the run: wait for it and for its box.
            auto deadline = Clock::now() + std::chrono::seconds(20);
            while (!QCoreApplication::instance() && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (waitForBox(c.boxText)) {
                text = shownBoxText();
                windowsWhileShown = windowsOfThisProcess(dir.messageFolder());
            }
            pressOk();
        });
        std::string program = dir.program();
        std::string argument = c.argument ? c.argument : std::to_string(host.handle());
        char* argv[] = {program.data(), argument.data(), nullptr};
        int status = tavrin::gui::runTavrin(2, argv);
        driver.join();
        EXPECT_EQ(status, 1);
        EXPECT_NE(text.find(c.boxText), std::string::npos) << text;
        EXPECT_EQ(windowsWhileShown, 0u) << "the windows stay while the box waits for the operator";
        EXPECT_EQ(windowsOfThisProcess(dir.messageFolder()), 0u);
        if (c.settingsFileAFolder) {
            EXPECT_NE(text.find("tavrin.dat"), std::string::npos) << text;
            EXPECT_NE(readFile(dir.path() / "tavrin.txt").find("EReadError"), std::string::npos);
        }
    }
}
