// The messages to the main form's window, routed on their own: a plain window stands
// for the form, the host, the log-in, the polling thread and the notification area are
// the recording fakes, the short message goes through the real exchange folder.

#include "terminal-manager/gui/HostMessageRouter.h"

#include "terminal-manager/gui/MainFormTray.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/relay/HostCommandRoute.h"
#include "terminal-manager/relay/HostNotifier.h"
#include "terminal-manager/relay/TxtLists.h"

#include "tests/support/TempFolder.h"
#include "tests/terminal-manager/gui/GuiFakes.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using namespace tavrin;
using namespace tavrin::gui;
using namespace guitest;
namespace fs = std::filesystem;

namespace {

// What one message led to, as far as anybody outside the router can see.
struct Outcome {
    std::int64_t host = 0; // HostWnd afterwards
    std::vector<Post> toHost = {};
    std::vector<Post> toThread = {};
    int dialogAnswers = 0; // WM_LOGINREPLY to the open dialog
    int answersWithoutDialog = 0;
    int downloadPages = 0;
    bool shortMessageTaken = false; // DX.Txt read and deleted
    bool formShown = true;
    bool iconShown = true;
    int logIns = 0;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    out << "host " << o.host << ", " << o.toHost.size() << " to the host, thread";
    for (const Post& post : o.toThread)
        out << " " << std::hex << post.message << std::dec << "/" << post.wParam << "/" << post.lParam;
    return out << ", dialog " << o.dialogAnswers << ", without dialog " << o.answersWithoutDialog << ", download "
               << o.downloadPages << ", short message " << o.shortMessageTaken << ", form " << o.formShown << ", icon "
               << o.iconShown << ", log-ins " << o.logIns;
}

// The router on a plain window standing for the form, with the recording fakes. The
// form shows with its icon, as after the host's code 12, so that a hide, a show and
// the icon's going each show in the outcome.
struct RouterBench {
    RouterBench()
    {
        m_tray.ShowTrayIcon();
        m_form.show();
    }
    Outcome outcome() const
    {
        Outcome o{m_host.host, m_host.posts, {}, m_login.answers, m_login.answersWithoutDialog, m_downloadPages,
            !fs::exists(TxtFolder + "DX.Txt"), m_form.isVisible(), m_trayService.shown(), m_login.runs};
        for (const ThreadMessage& message : m_polling.messages)
            o.toThread.push_back({message.message, message.wParam, message.lParam});
        return o;
    }

    TerminalTable m_table;
    FakeHost m_host;
    FakeLogin m_login;
    FakeTray m_trayService;
    PollingRecord m_polling;
    FakePolling m_thread{m_polling};
    bool m_withThread = true;
    int m_downloadPages = 0;
    int m_closes = 0;
    QWidget m_form;
    MainFormTray m_tray{m_form, m_trayService, m_host, &m_login};
    HostMessageRouter m_router{
        {m_host, m_table, m_tray, &m_login, [this]() -> PollingControl* { return m_withThread ? &m_thread : nullptr; },
            [this] { ++m_downloadPages; }, [this] { ++m_closes; }}};
};

class HostMessageRouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        setProgramPath(m_folder / "tavrin");
        InitTxtFolder();
        fs::create_directories(TxtFolder);
    }
    void TearDown() override { setProgramPath(""); }
    // A short message of the host's for terminal 5, waiting in the exchange folder.
    void shortMessageWaits() { std::ofstream(TxtFolder + "DX.Txt", std::ios::binary) << "001 005 hello\r\n"; }

    testsupport::TempFolder m_folder;
};

} // namespace

TEST_F(HostMessageRouterTest, EveryMessageGoesWhereItsRuleSaysAndNowhereElse)
{
    constexpr std::int64_t kHost = 4242; // the fake host's handle
    constexpr std::int64_t kOwn = 777; // the form's own, as the fake channel names it
    struct Case {
        const char* rule;
        std::int64_t host; // HostWnd before
        bool withThread;
        bool dialogOpen;
        std::uint32_t message;
        std::int64_t wParam;
        std::int64_t lParam;
        Outcome expected;
    } cases[] = {
        {"a hello stores its handle and is answered with the form's own", 0, true, false, WM_HOSTHELLO, 5151, 0,
            {.host = 5151, .toHost = {{WM_HOSTCMD, kOwn, kOwn}}}},
        {"a hello with 0 forgets the host and posts nothing", kHost, true, false, WM_HOSTHELLO, 0, 0, {.host = 0}},
        {"a port's answer goes to the polling thread with its own parameters", kHost, true, false, WM_HOSTCMD, 3, 8,
            {.host = kHost, .toThread = {{WM_HOSTCMD, 3, 8}}}},
        {"the menu files go to the polling thread as its reply message", kHost, true, false, WM_HOSTCMD, 3, 11,
            {.host = kHost, .toThread = {{WM_HOSTREPLY, 3, 11}}}},
        {"a port's answer without a polling thread goes nowhere", kHost, false, false, WM_HOSTCMD, 3, 1,
            {.host = kHost}},
        {"the menu files without a polling thread go nowhere", kHost, false, false, WM_HOSTCMD, 3, 11, {.host = kHost}},
        {"the log-in answer goes to the open dialog", kHost, true, true, WM_HOSTCMD, 0, 10,
            {.host = kHost, .dialogAnswers = 1}},
        {"the log-in answer without a dialog is kept for the next one", kHost, true, false, WM_HOSTCMD, 0, 10,
            {.host = kHost, .answersWithoutDialog = 1}},
        {"code 12 shows the download page", kHost, true, false, WM_HOSTCMD, 0, 12, {.host = kHost, .downloadPages = 1}},
        {"code 0 takes the short message", kHost, true, false, WM_HOSTCMD, 0, 0,
            {.host = kHost, .shortMessageTaken = true}},
        {"a code the host does not speak is dropped", kHost, true, false, WM_HOSTCMD, 3, 9, {.host = kHost}},
        {"a negative code is dropped, not taken for a port", kHost, true, false, WM_HOSTCMD, 3, -5, {.host = kHost}},
        {"without a host a port's answer only supplies the handle", 0, true, false, WM_HOSTCMD, 3, 2, {.host = 2}},
        {"without a host code 12 only supplies the handle", 0, true, false, WM_HOSTCMD, 0, 12, {.host = 12}},
        {"without a host code 10 only supplies the handle", 0, true, true, WM_HOSTCMD, 0, 10, {.host = 10}},
        {"without a host code 0 supplies 0 and leaves the file", 0, true, false, WM_HOSTCMD, 0, 0, {.host = 0}},
        {"a left press on the icon shows the form through the log-in", kHost, true, false, WM_TRAYICON, 0,
            WM_LBUTTONDOWN, {.host = kHost, .iconShown = false, .logIns = 1}},
        {"a left release on the icon is ignored", kHost, true, false, WM_TRAYICON, 0, 0x202, {.host = kHost}},
        {"a right press on the icon is ignored", kHost, true, false, WM_TRAYICON, 0, 0x204, {.host = kHost}},
        {"SC_MINIMIZE hides the form behind its icon", kHost, true, false, WM_SYSCOMMAND, SC_MINIMIZE, 0,
            {.host = kHost, .formShown = false}},
        {"a maximize is not a minimize", kHost, true, false, WM_SYSCOMMAND, 0xF030, 0, {.host = kHost}},
        {"the system close command does not hide the form", kHost, true, false, WM_SYSCOMMAND, 0xF060, 0,
            {.host = kHost}},
        {"only SC_MINIMIZE itself minimizes", kHost, true, false, WM_SYSCOMMAND, 0xF022, 0, {.host = kHost}},
        {"a message of nobody's is ignored", kHost, true, false, WM_HOSTREPLY, 3, 1, {.host = kHost}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        shortMessageWaits();
        RouterBench bench;
        bench.m_host.host = c.host;
        bench.m_withThread = c.withThread;
        bench.m_login.open = c.dialogOpen;
        EXPECT_EQ(bench.m_router.WindowMessage(c.message, c.wParam, c.lParam), 0);
        EXPECT_EQ(bench.outcome(), c.expected);
        EXPECT_EQ(bench.m_closes, 0);
    }
}

TEST_F(HostMessageRouterTest, CloseComesAfterTheSenderHasItsAnswer)
{
    // A sent WM_CLOSE waits for its answer; closing at once would end the loop the
    // answer goes out through.
    RouterBench bench;
    EXPECT_EQ(bench.m_router.WindowMessage(WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(bench.m_closes, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(bench.m_closes, 1);
}

TEST_F(HostMessageRouterTest, WithoutALogInServiceOrAPollingThreadTheirMessagesAreDropped)
{
    shortMessageWaits();
    RouterBench bench;
    HostMessageRouter router({bench.m_host, bench.m_table, bench.m_tray, nullptr, {}, [] {}, [] {}});
    router.WindowMessage(WM_HOSTCMD, 0, 10);
    router.WindowMessage(WM_HOSTCMD, 0, 4);
    router.WindowMessage(WM_HOSTCMD, 0, 11);
    EXPECT_EQ(bench.outcome(), (Outcome{.host = bench.m_host.host}));
}
