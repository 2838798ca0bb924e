// tavrin's own set-up (runTavrin, what main calls) with the test host: a press on
// the notification-area icon, sent to the form's window as the desktop sends it,
// brings up the log-in; the host accepts the operator and the form stays shown;
// "退出" sends it back to the notification area; the host's close ends the program
// even while the log-in is up. A host that answers a log-in late never lets a wrong
// password in, and a form minimized behind the log-in shows once the operator is in.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "terminal-manager/app/TrayIconRecord.h"
#include "terminal-manager/gui/QtMessageBoxService.h"
#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/gui/Tlogin.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/support/BoxButtons.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/WindowMouse.h"
#include "tests/terminal-manager/gui/TavrinRun.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLeftButtonDown = 0x201;

using tavrintest::closeMainForm;
using tavrintest::onMainThread;
using tavrintest::topLevel;

// Asks the main thread until `test` holds there, for at most 20 s.
template <typename Test> bool eventually(Test test)
{
    auto deadline = Clock::now() + std::chrono::seconds(20);
    for (;;) {
        bool holds = false;
        if (!onMainThread([&] { holds = test(); }))
            return false;
        if (holds)
            return true;
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool loginShown()
{
    tavrin::gui::Tlogin* dialog = topLevel<tavrin::gui::Tlogin>();
    return dialog && dialog->isVisible();
}

// A click on the dialog's button through its window, from the next turn of the loop:
// what the click opens waits in a loop of its own, and the caller goes on meanwhile.
void clickLater(tavrin::gui::Tlogin* dialog, const char* button)
{
    QPointer<QPushButton> target = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
    QTimer::singleShot(0, dialog, [target] {
        if (target)
            testsupport::clickThroughWindow(*target);
    });
}

// The host's command that posts a press on the notification-area icon to the form.
std::string trayIconPress(const std::string& form)
{
    return R"({"cmd": "post", "message": )" + std::to_string(tavrin::WM_TRAYICON) + R"(, "wparam": 0, "lparam": )"
        + std::to_string(kLeftButtonDown) + R"(, "target": )" + form + "}";
}

// Types the operator and the password into the open log-in and presses its OK.
void logInAs(const QString& operatorCode, const QString& password)
{
    onMainThread([&] {
        tavrin::gui::Tlogin* dialog = topLevel<tavrin::gui::Tlogin>();
        dialog->findChild<QLineEdit*>(QStringLiteral("com_gh"))->setText(operatorCode);
        dialog->findChild<QLineEdit*>(QStringLiteral("pass"))->setText(password);
        clickLater(dialog, "Bit_ok");
    });
}

// The open log-in can take the next try: no box over it and its OK enabled again.
bool readyForATry()
{
    tavrin::gui::Tlogin* dialog = topLevel<tavrin::gui::Tlogin>();
    return dialog && dialog->isVisible() && QApplication::activeModalWidget() == dialog
        && dialog->findChild<QPushButton*>(QStringLiteral("Bit_ok"))->isEnabled();
}

bool formShown() { return topLevel<tavrin::gui::TMainFrm>()->isVisible(); }

// From the driver: from now on every box is closed by its last button, and its text
// (and its buttons' texts, when asked) recorded, on the main thread.
void answerBoxes(std::unique_ptr<testsupport::ModalAnswers>& answers, std::vector<std::string>& texts,
    std::vector<std::vector<std::string>>* buttons = nullptr)
{
    onMainThread([&answers, &texts, buttons] {
        answers = std::make_unique<testsupport::ModalAnswers>([&texts, buttons](QWidget& modal) {
            if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
                texts.push_back(box->text().toStdString());
                if (buttons)
                    buttons->push_back(testsupport::buttonTexts(*box));
                testsupport::clickThroughWindow(*box->buttons().constLast());
            }
        });
    });
}

// From the driver: the boxes are no longer answered, an open log-in is left by
// "退出", and the form closes, which ends the run.
void endTheRun(std::unique_ptr<testsupport::ModalAnswers>& answers)
{
    onMainThread([&answers] {
        answers.reset();
        if (tavrin::gui::Tlogin* dialog = topLevel<tavrin::gui::Tlogin>())
            clickLater(dialog, "Bit_exit");
        QTimer::singleShot(0, [] { topLevel<tavrin::gui::TMainFrm>()->close(); });
    });
}

} // namespace

TEST(TavrinProgram, LogInAcceptedByTheHostKeepsTheFormShownAndExitHidesIt)
{
    tavrintest::ProgramFolder dir("tavrin_login");
    {
        host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange());
        ASSERT_NE(host.handle(), 0);
        ASSERT_TRUE(host.call(R"({"cmd": "login", "table": {"12": "ab"}})"));

        std::optional<std::string> decided;
        bool shownAfterLogIn = false;
        bool hiddenAfterExit = false;
        std::atomic<bool> ended{false};
        bool endedWithDialogOpen = false;
        std::thread driver([&] {
            auto announced = host.waitEvent("announced", 20000);
            if (!announced)
                return closeMainForm();
            const std::string form = std::to_string(host_peer::intField(*announced, "handle").value_or(0));
            const std::string press = trayIconPress(form);
            host.call(press);
            if (!eventually(loginShown))
                return closeMainForm();
            logInAs(QStringLiteral("12"), QStringLiteral("ab"));
            decided = host.waitEvent("login", 20000);
            if (eventually([] { return !topLevel<tavrin::gui::Tlogin>(); })) {
                // A hello answered: whatever the host sent before it has been handled.
                host.call(R"({"cmd": "hello"})");
                host.waitEvent("announced", 20000);
                onMainThread([&] { shownAfterLogIn = topLevel<tavrin::gui::TMainFrm>()->isVisible(); });
            }
            // Once more through the icon, and out by "退出".
            // WM_SYSCOMMAND SC_MINIMIZE: the form back to the icon first.
            host.call(R"({"cmd": "post", "message": 274, "wparam": 61472, "lparam": 0, "target": )" + form + "}");
            host.call(press);
            if (eventually(loginShown)) {
                onMainThread([] { clickLater(topLevel<tavrin::gui::Tlogin>(), "Bit_exit"); });
                hiddenAfterExit = eventually(
                    [] { return !topLevel<tavrin::gui::Tlogin>() && !topLevel<tavrin::gui::TMainFrm>()->isVisible(); });
            }
            // The host closes tavrin while the log-in waits for an operator: the
            // program ends all the same.
            host.call(press);
            if (eventually(loginShown)) {
                host.call(R"({"cmd": "post", "message": 16, "wparam": 0, "lparam": 0, "target": )" + form + "}");
                auto deadline = Clock::now() + std::chrono::seconds(20);
                while (!ended && Clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                endedWithDialogOpen = ended.load();
            }
            if (!ended) // end the run anyway, so the test reports instead of hanging
                onMainThread([] {
                    if (tavrin::gui::Tlogin* dialog = topLevel<tavrin::gui::Tlogin>())
                        clickLater(dialog, "Bit_exit");
                    QTimer::singleShot(0, [] { topLevel<tavrin::gui::TMainFrm>()->close(); });
                });
        });
        int status = dir.run(host.handle());
        ended = true;
        driver.join();
        EXPECT_EQ(status, 0);
        ASSERT_TRUE(decided);
        EXPECT_TRUE(host_peer::hasField(*decided, "accepted", "true")) << *decided;
        EXPECT_TRUE(host_peer::hasField(*decided, "operator", "\"12\"")) << *decided;
        EXPECT_TRUE(shownAfterLogIn);
        EXPECT_TRUE(hiddenAfterExit);
        EXPECT_TRUE(endedWithDialogOpen);
    }
}

// The boxes of the program as its own set-up leaves them: a refused log-in is told in a
// box whose button says 确定, and a question's buttons say 是 and 否.
TEST(TavrinProgram, ItsBoxesSayOKYesAndNoInChinese)
{
    tavrintest::ProgramFolder dir("tavrin_boxes");
    host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange());
    ASSERT_NE(host.handle(), 0);
    ASSERT_TRUE(host.call(R"({"cmd": "login", "table": {"12": "ab"}})"));
    std::vector<std::string> texts; // main thread only
    std::vector<std::vector<std::string>> buttons;
    std::unique_ptr<testsupport::ModalAnswers> answers;
    std::thread driver([&] {
        auto announced = host.waitEvent("announced", 20000);
        if (!announced)
            return closeMainForm();
        answerBoxes(answers, texts, &buttons);
        const std::string form = std::to_string(host_peer::intField(*announced, "handle").value_or(0));
        host.call(trayIconPress(form));
        if (!eventually(loginShown))
            return closeMainForm();
        logInAs(QStringLiteral("12"), QStringLiteral("no"));
        eventually([&] { return texts.size() == 1; });
        onMainThread([] {
            QTimer::singleShot(0, [] {
                tavrin::gui::QtMessageBoxService boxes;
                boxes.show({tavrin::MessageBoxIcon::Information, platform::text::utf8ToGbk("提示"),
                    platform::text::utf8ToGbk("确实要退出吗?"), tavrin::gui::MessageBoxButtons::YesNo});
            });
        });
        eventually([&] { return texts.size() == 2; });
        endTheRun(answers);
    });
    const int status = dir.run(host.handle());
    driver.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"密码错误!", "确实要退出吗?"}));
    EXPECT_EQ(buttons, (std::vector<std::vector<std::string>>{{"确定"}, {"是", "否"}}));
}

// The host answers a try 3 s late, after the 2 s wait has ended with "密码错误!"; the
// operator tries again at once with a wrong password, which the host refuses at once
// or 1 s later, around the late acceptance. Whichever comes first, the wrong password
// is refused and the dialog stays; the form, minimized behind it, stays hidden. Then
// the right password gets in and the form shows.
TEST(TavrinProgram, ALateAcceptanceNeverLetsAWrongPasswordIn)
{
    tavrintest::ProgramFolder dir("tavrin_late_login");
    host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange());
    ASSERT_NE(host.handle(), 0);
    std::vector<std::string> texts; // main thread only
    std::unique_ptr<testsupport::ModalAnswers> answers;
    const double refusalDelays[] = {0, 1};
    std::vector<bool> refusedAndHidden; // one a delay
    bool hiddenBehindTheDialog = false;
    bool inAtLast = false;
    bool shownAfterLogIn = false;
    std::thread driver([&] {
        auto announced = host.waitEvent("announced", 20000);
        if (!announced)
            return closeMainForm();
        answerBoxes(answers, texts);
        const std::string form = std::to_string(host_peer::intField(*announced, "handle").value_or(0));
        host.call(trayIconPress(form));
        if (!eventually(readyForATry))
            return closeMainForm();
        // WM_SYSCOMMAND SC_MINIMIZE while the dialog is up.
        host.call(R"({"cmd": "post", "message": 274, "wparam": 61472, "lparam": 0, "target": )" + form + "}");
        hiddenBehindTheDialog = eventually([] { return !formShown() && readyForATry(); });
        std::size_t boxes = 0;
        std::size_t logins = 0;
        auto boxesShown = [&](std::size_t count) { return eventually([&] { return texts.size() == count; }); };
        for (double delay : refusalDelays) {
            host.call(R"({"cmd": "login", "table": {"12": "ab"}, "delay": 3})");
            logInAs(QStringLiteral("12"), QStringLiteral("ab"));
            if (!boxesShown(++boxes) || !eventually(readyForATry))
                break;
            host.call(R"({"cmd": "login", "table": {"12": "ab"}, "delay": )" + std::to_string(delay) + "}");
            logInAs(QStringLiteral("12"), QStringLiteral("no"));
            if (!boxesShown(++boxes))
                break;
            // Both answers written; a hello answered: their code 10s have been handled.
            logins += 2;
            const auto by = Clock::now() + std::chrono::seconds(20);
            while (host.countEvents("login") < logins && Clock::now() < by)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            host.call(R"({"cmd": "hello"})");
            host.waitEvent("announced", 20000);
            bool held = false;
            onMainThread([&] { held = readyForATry() && !formShown(); });
            refusedAndHidden.push_back(held);
        }
        host.call(R"({"cmd": "login", "table": {"12": "ab"}})");
        if (eventually(readyForATry)) {
            logInAs(QStringLiteral("12"), QStringLiteral("ab"));
            inAtLast = eventually([] { return !topLevel<tavrin::gui::Tlogin>(); });
            onMainThread([&] { shownAfterLogIn = formShown(); });
        }
        endTheRun(answers);
    });
    const int status = dir.run(host.handle());
    driver.join();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(hiddenBehindTheDialog);
    EXPECT_EQ(refusedAndHidden, std::vector<bool>(std::size(refusalDelays), true));
    EXPECT_EQ(texts, std::vector<std::string>(2 * std::size(refusalDelays), "密码错误!"));
    EXPECT_TRUE(inAtLast);
    EXPECT_TRUE(shownAfterLogIn);
}
