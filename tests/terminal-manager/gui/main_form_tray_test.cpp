// The main form's place in the notification area, on a plain window standing for the
// form: the log-in run in front of the shown form, and a minimize from the window
// system taken as a hide behind the icon.

#include "terminal-manager/gui/MainFormTray.h"

#include "terminal-manager/app/TrayIconRecord.h"
#include "terminal-manager/gui/LoginDialogService.h"

#include "tests/terminal-manager/gui/GuiFakes.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace tavrin;
using namespace tavrin::gui;
using namespace guitest;

namespace {

// A log-in that notes what the operator sees when it comes up, does what the case
// says while it is up, and then decides.
class ScriptedLogin final : public LoginDialogService {
public:
    bool runModal() override
    {
        ++runs;
        formShownUnderIt = form->isVisible();
        iconShownUnderIt = tray->shown();
        if (meanwhile)
            meanwhile();
        return accepts;
    }
    bool isOpen() const override { return false; }
    void loginAnswered() override { }

    QWidget* form = nullptr;
    FakeTray* tray = nullptr;
    std::function<void()> meanwhile;
    bool accepts = false;
    int runs = 0;
    bool formShownUnderIt = false;
    bool iconShownUnderIt = true;
};

class MainFormTrayTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApplication(); }
};

} // namespace

TEST_F(MainFormTrayTest, AClickOnTheIconShowsTheFormAndTheLogInDecidesWhatStays)
{
    enum class Meanwhile { Nothing, FormMinimized };
    struct Case {
        const char* rule;
        bool withLogIn;
        Meanwhile meanwhile;
        bool accepts;
        bool formShown;
        bool iconShown;
    } cases[] = {
        {"without a log-in the form shows and the icon goes", false, Meanwhile::Nothing, false, true, false},
        {"an operator who gets in has the form", true, Meanwhile::Nothing, true, true, false},
        {"a log-in ended undecided (the program ending) leaves the form up", true, Meanwhile::Nothing, false, true,
            false},
        {"leaving the log-in hides the form behind the icon", true, Meanwhile::FormMinimized, false, false, true},
        {"a form minimized behind the dialog comes back to who got in", true, Meanwhile::FormMinimized, true, true,
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        QWidget form;
        FakeTray trayService;
        FakeHost host;
        ScriptedLogin login;
        MainFormTray tray(form, trayService, host, c.withLogIn ? &login : nullptr);
        login.form = &form;
        login.tray = &trayService;
        login.accepts = c.accepts;
        if (c.meanwhile == Meanwhile::FormMinimized)
            login.meanwhile = [&tray] { tray.MinimizeToTray(); };
        tray.ShowTrayIcon();

        trayService.click();
        EXPECT_EQ(form.isVisible(), c.formShown);
        EXPECT_EQ(trayService.shown(), c.iconShown);
        EXPECT_EQ(login.runs, c.withLogIn ? 1 : 0);
        if (c.withLogIn) {
            EXPECT_TRUE(login.formShownUnderIt) << "the log-in runs in front of the form";
            EXPECT_FALSE(login.iconShownUnderIt);
        }
    }
}

TEST_F(MainFormTrayTest, AMinimizeFromTheWindowSystemHidesBehindTheIconAndTheFormComesBackWhole)
{
    QWidget form;
    FakeTray trayService;
    FakeHost host;
    MainFormTray tray(form, trayService, host, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // As a task bar or the window menu minimizes: the window system changes the
    // window's state, and the form hears of it afterwards.
    form.windowHandle()->setWindowStates(Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isHidden(); }, 10000));
    EXPECT_TRUE(trayService.shown());
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized) << "hidden as a normal window, not as an icon";
    EXPECT_EQ(trayService.adds, 1);

    trayService.click();
    QApplication::processEvents();
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isMinimized());
    EXPECT_FALSE(trayService.shown());
}

TEST_F(MainFormTrayTest, TheIconBelongsToTheFormsWindowAndOutlivesTheFormHarmlessly)
{
    FakeTray trayService;
    FakeHost host;
    host.own = 31337;
    {
        QWidget form;
        MainFormTray tray(form, trayService, host, nullptr);
        tray.ShowTrayIcon();
        EXPECT_EQ(trayService.last.ownerWindow, 31337);
        EXPECT_EQ(trayService.last.callbackMessage, WM_TRAYICON);
        EXPECT_EQ(trayService.last.tip, "Tavrin");
        tray.RemoveTrayIcon();
        EXPECT_FALSE(trayService.shown());
        EXPECT_FALSE(form.isVisible()) << "taking the icon away shows nothing";
    }
    // The program's icon lives on to the end of the run; a click on it then must not
    // reach the form that is gone.
    EXPECT_FALSE(trayService.clicked);
}
