#include "tests/terminal-manager/gui/GuiFakes.h"

#include "platform/clock/Clock.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/gui/Tlogin.h"
#include "terminal-manager/gui/TloginService.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/login/HostLogin.h"
#include "terminal-manager/relay/HostNotifier.h"
#include "terminal-manager/relay/TxtLists.h"

#include "tests/support/TempFolder.h"
#include "tests/support/WindowMouse.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <optional>

using namespace tavrin;
using namespace tavrin::gui;

namespace {

// A host that answers each log-in request as the test says, through the event
// loop, as the real answer arrives.
class AnsweringHost final : public HostChannel {
public:
    std::int64_t hostWindow() const override { return 4242; }
    void setHostWindow(std::int64_t) override { }
    std::int64_t ownWindow() const override { return 777; }
    bool postToHost(std::uint32_t message, std::int64_t wParam, std::int64_t lParam) override
    {
        posts.push_back({message, wParam, lParam});
        if (onPost)
            QTimer::singleShot(0, onPost);
        return true;
    }
    std::function<void()> onPost;
    std::vector<guitest::Post> posts;
};

class LoginDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        guitest::ensureApplication();
        setProgramPath(m_folder.path() + "/tavrin");
        InitTxtFolder();
    }
    void TearDown() override { setProgramPath(""); }

    Tlogin::Services services()
    {
        return {m_host, m_boxes, m_clock, [this] { ++m_exits; }};
    }
    // The host's answer: the file, then its code 10 to the dialog.
    std::function<void()> answer(Tlogin& dialog, const std::string& file)
    {
        return [&dialog, file] {
            testsupport::writeFile(TxtFolder + "DL.Txt", file);
            dialog.WMLoginAnswer();
        };
    }
    template <typename T> static T* child(QWidget& parent, const char* name)
    {
        T* found = parent.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    testsupport::TempFolder m_folder;
    AnsweringHost m_host;
    guitest::RecordingBoxes m_boxes;
    platform::clock::FakeClock m_clock;
    int m_exits = 0;
    TerminalTable m_table; // the forms' table; it outlives them
};

TEST_F(LoginDialogTest, OperatorFieldTakesDigitsOnlyAndEnterMovesOn)
{
    Tlogin dialog(services());
    dialog.show();
    auto* operatorField = child<QLineEdit>(dialog, "com_gh");
    auto* password = child<QLineEdit>(dialog, "pass");
    operatorField->setFocus();
    QTest::keyClicks(operatorField, QStringLiteral("1a2-b 34567"));
    EXPECT_EQ(operatorField->text(), QStringLiteral("1234"));
    QTest::keyClick(operatorField, Qt::Key_Backspace);
    EXPECT_EQ(operatorField->text(), QStringLiteral("123"));
    QTest::keyClick(operatorField, Qt::Key_Return);
    EXPECT_EQ(operatorField->text(), QStringLiteral("123"));
    EXPECT_EQ(dialog.focusWidget(), password);
    // Tab moves between the fields too and types nothing.
    operatorField->setFocus();
    QTest::keyClick(operatorField, Qt::Key_Tab);
    EXPECT_EQ(dialog.focusWidget(), password);
    EXPECT_EQ(operatorField->text(), QStringLiteral("123"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(child<QPushButton>(dialog, "Bit_xg")->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("请登录："));
}

TEST_F(LoginDialogTest, DialogIsFixedWithoutTitleBarButtonsAndMasksThePasswordWithStars)
{
    Tlogin dialog(services());
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the operator can resize it";
    EXPECT_EQ(dialog.size(), dialog.minimumSize());
    Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    auto* password = child<QLineEdit>(dialog, "pass");
    password->setFocus();
    QTest::keyClicks(password, QStringLiteral("ab12"));
    EXPECT_EQ(password->text(), QStringLiteral("ab12"));
    EXPECT_EQ(password->displayText(), QStringLiteral("****"));
}

TEST_F(LoginDialogTest, EnterInPasswordLogsInOnceAndAcceptanceClosesTheDialog)
{
    Tlogin dialog(services());
    dialog.show();
    auto* password = child<QLineEdit>(dialog, "pass");
    child<QLineEdit>(dialog, "com_gh")->setText(QStringLiteral("12"));
    password->setText(QStringLiteral("ab"));
    // While the request waits, a second Enter and a click on the disabled button arrive.
    m_host.onPost = [&] {
        QTest::keyClick(password, Qt::Key_Return);
        EXPECT_FALSE(child<QPushButton>(dialog, "Bit_ok")->isEnabled());
        QTimer::singleShot(0, answer(dialog, "1\r\n"));
    };
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_EQ(m_host.posts.size(), 1u);
    EXPECT_EQ(m_host.posts[0], (guitest::Post{WM_HOSTCMD, 0, 10}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_TRUE(child<QPushButton>(dialog, "Bit_ok")->isEnabled());
}

TEST_F(LoginDialogTest, RefusalShowsTheMessageAndKeepsTheDialog)
{
    struct Case {
        const char* rule;
        std::optional<std::string> answerFile; // nullopt: code 10 without rewriting the file
    };
    // The silent host's 2 s are covered on the fake clock by the HostLogin tests.
    const Case cases[] = {{"refused", "0\r\n"}, {"answer file not rewritten", std::nullopt}};
    for (const Case& c : cases) {
        Tlogin dialog(services());
        dialog.show();
        child<QLineEdit>(dialog, "com_gh")->setText(QStringLiteral("12"));
        child<QLineEdit>(dialog, "pass")->setText(QStringLiteral("ab"));
        if (c.answerFile)
            m_host.onPost = answer(dialog, *c.answerFile);
        else
            m_host.onPost = [&dialog] { dialog.WMLoginAnswer(); };
        m_boxes.shown.clear();
        testsupport::clickThroughWindow(*child<QPushButton>(dialog, "Bit_ok"));
        ASSERT_EQ(m_boxes.shown.size(), 1u) << c.rule;
        EXPECT_EQ(m_boxes.shown[0].text, platform::text::utf8ToGbk("密码错误!")) << c.rule;
        EXPECT_EQ(m_boxes.shown[0].caption, platform::text::utf8ToGbk("提示")) << c.rule;
        EXPECT_TRUE(dialog.isVisible()) << c.rule;
        EXPECT_EQ(child<QLineEdit>(dialog, "pass")->text(), QStringLiteral("ab")) << c.rule;
        EXPECT_TRUE(child<QPushButton>(dialog, "Bit_ok")->isEnabled()) << c.rule;
    }
}

TEST_F(LoginDialogTest, EscapeAltF4AndCloseKeepTheDialogExitLeavesToTheTray)
{
    Tlogin dialog(services());
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_exits, 0);
    testsupport::clickThroughWindow(*child<QPushButton>(dialog, "Bit_exit"));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_exits, 1);
}

TEST_F(LoginDialogTest, ServiceRunsOneDialogAndHandsItTheAnswer)
{
    TloginService service(services(), nullptr);
    EXPECT_FALSE(service.isOpen());
    service.loginAnswered(); // no dialog: nothing to do
    bool sawOpen = false;
    std::string answerSeen;
    m_host.onPost = [&] {
        testsupport::writeFile(TxtFolder + "DL.Txt", "1\r\n");
        service.loginAnswered();
        answerSeen = service.dialog()->hostLogin().answer();
    };
    QTimer::singleShot(0, [&] {
        sawOpen = service.isOpen();
        Tlogin* dialog = service.dialog();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("com_gh"))->setText(QStringLiteral("1"));
        testsupport::clickThroughWindow(*dialog->findChild<QPushButton*>(QStringLiteral("Bit_ok")));
    });
    service.runModal();
    EXPECT_TRUE(sawOpen);
    EXPECT_FALSE(service.isOpen());
    EXPECT_EQ(answerSeen, "1");
    EXPECT_EQ(m_host.posts.size(), 1u);
}

TEST_F(LoginDialogTest, ExitFromTheIconsLogInHidesTheFormBehindOneIcon)
{
    guitest::FakeTray tray;
    TMainFrm* formSeen = nullptr;
    Tlogin::Services dialogServices{m_host, m_boxes, m_clock, [&formSeen] { formSeen->tray().MinimizeToTray(); }};
    TloginService service(dialogServices, nullptr);
    TMainFrm form({m_table, tray, m_boxes, m_host, &service, {}, {}, m_folder.path() + "/tavrin.dat"});
    formSeen = &form;
    form.tray().ShowTrayIcon();
    ASSERT_EQ(tray.adds, 1);
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(tray.shown());
        testsupport::clickThroughWindow(*service.dialog()->findChild<QPushButton*>(QStringLiteral("Bit_exit")));
    });
    tray.click();
    EXPECT_FALSE(service.isOpen());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(tray.shown());
    EXPECT_EQ(tray.adds, 2);
    EXPECT_TRUE(m_host.posts.empty()) << "no log-in was asked for";
}

// The form minimized to the tray while the log-in is up: the dialog stays, and an
// accepted log-in brings the form back and takes the icon away.
TEST_F(LoginDialogTest, AFormMinimizedBehindTheLogInIsShownOnceTheOperatorIsIn)
{
    guitest::FakeTray tray;
    TloginService service(services(), nullptr);
    TMainFrm form({m_table, tray, m_boxes, m_host, &service, {}, {}, m_folder.path() + "/tavrin.dat"});
    form.tray().ShowTrayIcon();
    bool hiddenBehindTheDialog = false;
    QTimer::singleShot(0, [&] {
        form.hostMessages().WindowMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        Tlogin* dialog = service.dialog();
        ASSERT_NE(dialog, nullptr);
        hiddenBehindTheDialog = !form.isVisible() && tray.shown() && dialog->isVisible();
        m_host.onPost = [&service] {
            testsupport::writeFile(TxtFolder + "DL.Txt", "1\r\n");
            service.loginAnswered();
        };
        dialog->findChild<QLineEdit*>(QStringLiteral("com_gh"))->setText(QStringLiteral("12"));
        testsupport::clickThroughWindow(*dialog->findChild<QPushButton*>(QStringLiteral("Bit_ok")));
    });
    tray.click();
    EXPECT_TRUE(hiddenBehindTheDialog);
    EXPECT_FALSE(service.isOpen());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(tray.shown());
}

// A request of a dialog that was left after its 2 s is answered while no dialog is
// open: that answer is counted off, so the next dialog's own answer decides at once.
TEST_F(LoginDialogTest, AnAnswerWhileNoDialogIsOpenIsCountedOffForTheNextDialog)
{
    guitest::FakeTray tray;
    // The real clock: the first request really waits its 2 s.
    Tlogin::Services onTheRealClock{m_host, m_boxes, platform::clock::systemClock(), [this] { ++m_exits; }};
    TloginService service(onTheRealClock, nullptr);
    TMainFrm form({m_table, tray, m_boxes, m_host, &service, {}, {}, m_folder.path() + "/tavrin.dat"});
    form.tray().ShowTrayIcon();
    // Operator 12 logs in, and leaves by "退出" unless the host let him in.
    auto logIn = [&service] {
        QTimer::singleShot(0, [&service] {
            Tlogin* dialog = service.dialog();
            ASSERT_NE(dialog, nullptr);
            dialog->findChild<QLineEdit*>(QStringLiteral("com_gh"))->setText(QStringLiteral("12"));
            testsupport::clickThroughWindow(*dialog->findChild<QPushButton*>(QStringLiteral("Bit_ok")));
            if (dialog->isVisible())
                testsupport::clickThroughWindow(*dialog->findChild<QPushButton*>(QStringLiteral("Bit_exit")));
        });
    };
    m_host.onPost = {}; // silent
    logIn();
    tray.click();
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text, platform::text::utf8ToGbk("密码错误!"));
    EXPECT_EQ(m_exits, 1);

    testsupport::writeFile(TxtFolder + "DL.Txt", "0\r\n"); // the late answer
    form.hostMessages().WindowMessage(WM_HOSTCMD, 0, kLoginRequestCode);

    m_host.onPost = [&service] {
        testsupport::writeFile(TxtFolder + "DL.Txt", "1\r\n");
        service.loginAnswered();
    };
    logIn();
    tray.click();
    EXPECT_EQ(m_boxes.shown.size(), 1u) << "the second log-in was not taken at once";
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(m_exits, 1);
}

TEST_F(LoginDialogTest, ClosingTheFormEndsAnOpenLogInWaitingOrNot)
{
    for (bool waiting : {false, true}) {
        guitest::FakeTray tray;
        TloginService service(services(), nullptr);
        TMainFrm form({m_table, tray, m_boxes, m_host, &service, {}, {}, m_folder.path() + "/tavrin.dat"});
        int closedSignals = 0;
        QObject::connect(&form, &TMainFrm::closed, [&closedSignals] { ++closedSignals; });
        m_boxes.shown.clear();
        m_host.posts.clear();
        // The host stays silent; the form is closed while the request waits, or before
        // anybody typed.
        m_host.onPost = [&form] { QTimer::singleShot(0, &form, [&form] { form.close(); }); };
        std::string answerAtEnd;
        QTimer::singleShot(0, [&] {
            Tlogin* dialog = service.dialog();
            ASSERT_NE(dialog, nullptr);
            QObject::connect(
                dialog, &QDialog::finished, [&answerAtEnd, dialog] { answerAtEnd = dialog->hostLogin().answer(); });
            if (!waiting) {
                form.close();
                return;
            }
            dialog->findChild<QLineEdit*>(QStringLiteral("com_gh"))->setText(QStringLiteral("12"));
            testsupport::clickThroughWindow(*dialog->findChild<QPushButton*>(QStringLiteral("Bit_ok")));
        });
        tray.click();
        EXPECT_FALSE(service.isOpen()) << waiting;
        EXPECT_EQ(closedSignals, 1) << waiting;
        EXPECT_TRUE(m_boxes.shown.empty()) << "no 密码错误! at the end: " << waiting;
        EXPECT_EQ(m_host.posts.size(), waiting ? 1u : 0u);
        if (waiting) {
            EXPECT_EQ(answerAtEnd, "0");
        }
        EXPECT_EQ(m_exits, 0);
    }
}

} // namespace
