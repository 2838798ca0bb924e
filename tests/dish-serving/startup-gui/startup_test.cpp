#include "tests/dish-serving/startup-gui/ShopFixture.h"

#include "tests/support/BoxButtons.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/WindowMouse.h"

#include "dish-serving/startup-gui/QuilletApplication.h"
#include "dish-serving/startup/DefaultDbPass.h"
#include "dish-serving/startup/vrn_nvo_api.h"

#include "platform/text/Gbk.h"
#include "platform/winmsg/Messaging.h"
#include "platform/winmsg/Window.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/ResponseWindows.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace quillet;
using namespace startup_test;

namespace {

// The pass window's stand-in: titled like it, it notes what it found when it opened.
class ProbePassWindow : public wp::Window {
public:
    ProbePassWindow()
        : wp::Window("w_cc_main", {0, 0, 3657, 2400})
    {
        setTitle("Quillet");
    }
    void open() override
    {
        ++opened;
        connected = sqlca.isConnected();
        database = sqlca.Database;
        infile = gs_infile;
        title = gs_title;
        if (whenRunning)
            QTimer::singleShot(0, this, whenRunning);
    }
    static inline int opened = 0;
    static inline bool connected = false;
    static inline std::string database;
    static inline std::string infile;
    static inline std::string title;
    static inline std::function<void()> whenRunning;
};

PassWindowFactory probe()
{
    return [] { return std::make_unique<ProbePassWindow>(); };
}

class StartupTest : public ShopFixture {
protected:
    void SetUp() override
    {
        ShopFixture::SetUp();
        ProbePassWindow::opened = 0;
        ProbePassWindow::connected = false;
        ProbePassWindow::whenRunning = nullptr;
        gs_title.clear();
        gs_gsmc.clear();
        gs_infile.clear();
        gs_jglb.clear();
    }
    QuilletApplication::Outcome start()
    {
        application = std::make_unique<QuilletApplication>(probe());
        application->create();
        return application->open("");
    }
    // A shop whose database is attached and recorded, so start-up connects at once.
    void registered(const std::string& extraSystem = "")
    {
        attach("Store1", shop + "/dat/sydat_Data.MDF", shop + "/dat/sydat_Log.LDF");
        writeSetup("[SYSTEM]\r\nNet_Loc=1\r\n" + extraSystem + "[NETDB]\r\nDataBase=Store1\r\n");
    }

    wp::ScriptedMessageBoxes boxes;
    wp::ScriptedResponseWindows windows;
    RecordingProcesses processes;
    std::unique_ptr<QuilletApplication> application;
};

// A window titled "Quillet" of another program, serving its messages on a thread.
class FakeRunningCopy {
public:
    explicit FakeRunningCopy(bool answers)
    {
        auto folder = platform::winmsg::MessageFolder::open();
        m_window = platform::winmsg::Window::create(*folder, "w_cc_main", "Quillet");
        m_window->setHandler([this](const platform::winmsg::ReceivedMessage& received) {
            message = received.message;
            kind = received.kind;
            got = true;
            return std::int64_t{0};
        });
        if (answers)
            m_thread = std::thread([this] {
                while (!m_stop)
                    m_window->processMessages(50);
            });
    }
    ~FakeRunningCopy()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    std::atomic<bool> got{false};
    platform::winmsg::Message message;
    platform::winmsg::Kind kind = platform::winmsg::Kind::Posted;

private:
    std::unique_ptr<platform::winmsg::Window> m_window;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Notes, for each box, whether the running copy had been asked to close by then.
class BoxesAfterTheClose : public wp::MessageBoxes {
public:
    explicit BoxesAfterTheClose(FakeRunningCopy& copy)
        : m_copy(copy)
        , m_install(*this)
    {
    }
    int show(const wp::MessageBoxRequest& request) override
    {
        texts.push_back(request.text);
        closedFirst.push_back(m_copy.got);
        return 1;
    }
    std::vector<std::string> texts;
    std::vector<bool> closedFirst;

private:
    FakeRunningCopy& m_copy;
    wp::ScopedInstall<wp::MessageBoxes> m_install;
};

} // namespace

TEST_F(StartupTest, ARunningCopyIsClosedBeforeTheMissingFileHalts)
{
    FakeRunningCopy copy(true);
    BoxesAfterTheClose shown(copy);
    std::filesystem::remove(setupFile());
    EXPECT_EQ(start(), QuilletApplication::Outcome::Halted);
    ASSERT_EQ(shown.texts, std::vector<std::string>{"没有数据库连接文件,系统将关闭!"});
    EXPECT_TRUE(shown.closedFirst[0]);
    EXPECT_EQ(copy.message, (platform::winmsg::Message{16, 0, 1}));
    EXPECT_EQ(copy.kind, platform::winmsg::Kind::Sent);
    EXPECT_EQ(ProbePassWindow::opened, 0);
}

namespace {

// The boxes the program shows, for a test that looks at the real ones.
class StandardBoxes : public wp::MessageBoxes {
public:
    int show(const wp::MessageBoxRequest& request) override { return wp::MessageBoxes::standard().show(request); }

private:
    wp::ScopedInstall<wp::MessageBoxes> m_install{*this};
};

} // namespace

TEST_F(StartupTest, TheBoxesSayOKYesAndNoInChineseFromStartUpOn)
{
    StandardBoxes standard;
    std::vector<std::string> texts;
    std::vector<std::vector<std::string>> buttons;
    testsupport::ModalAnswers answers([&](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            texts.push_back(box->text().toStdString());
            buttons.push_back(testsupport::buttonTexts(*box));
            testsupport::clickThroughWindow(*box->buttons().constLast());
        }
    });
    std::filesystem::remove(setupFile());
    EXPECT_EQ(start(), QuilletApplication::Outcome::Halted);
    EXPECT_EQ(wp::messageBox("系统信息", "确实要删除当前项目吗？", wp::Icon::Question, wp::Buttons::YesNo, 2), 2);
    EXPECT_EQ(texts, (std::vector<std::string>{"没有数据库连接文件,系统将关闭!", "确实要删除当前项目吗？"}));
    EXPECT_EQ(buttons, (std::vector<std::vector<std::string>>{{"确定"}, {"是", "否"}}));
}

TEST_F(StartupTest, ARunningCopyThatNeverAnswersOnlyDelaysStartUp)
{
    FakeRunningCopy silent(false);
    registered();
    EXPECT_EQ(start(), QuilletApplication::Outcome::Running);
    EXPECT_EQ(ProbePassWindow::opened, 1);
}

TEST_F(StartupTest, WithoutNetdbTheDefaultsAreTriedAndTheFailedConnectionHalts)
{
    writeSetup("[SYSTEM]\r\nNet_Loc=1\r\n");
    EXPECT_EQ(start(), QuilletApplication::Outcome::Halted);
    EXPECT_EQ(sqlca.DBMS, "MSS Microsoft SQL Server 6.x");
    EXPECT_EQ(sqlca.Database, "kv_cydat");
    EXPECT_EQ(sqlca.UserID, "sa");
    EXPECT_EQ(sqlca.DBPass, defaultDbPass());
    EXPECT_EQ(sqlca.LogID, "sa");
    EXPECT_EQ(sqlca.LogPass, defaultDbPass());
    EXPECT_EQ(sqlca.ServerName, setupcfg::localServerName(readComputerName()));
    EXPECT_EQ(sqlca.DBParm, "appname=,host=");
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "系统信息!");
    EXPECT_EQ(boxes.shown()[0].text, "没有连接到数据库,系统将关闭!");
    EXPECT_EQ(boxes.shown()[0].icon, wp::Icon::StopSign);
    EXPECT_EQ(g_api, nullptr);
    EXPECT_EQ(ProbePassWindow::opened, 0);
}

TEST_F(StartupTest, AnEmptyServerNameStaysEmpty)
{
    writeSetup("[SYSTEM]\r\nNet_Loc=1\r\n[NETDB]\r\nServerName=\r\n");
    EXPECT_EQ(start(), QuilletApplication::Outcome::Halted);
    EXPECT_EQ(sqlca.ServerName, "");
}

TEST_F(StartupTest, OnlyNetLocZeroRegisters)
{
    for (const char* system : {"", "Net_Loc=\r\n", "Net_Loc=1\r\n", "Net_Loc=00\r\n"}) {
        writeSetup(std::string("[SYSTEM]\r\n") + system);
        start();
        EXPECT_TRUE(windows.opened().empty()) << system;
    }
    // "0", cancelled: halted, and start-up shows nothing of its own.
    const std::size_t boxesBefore = boxes.shown().size();
    writeSetup(kShippedSetup);
    windows.script(
        [](wp::Window& w) { testsupport::clickThroughWindow(*w.findChild<QPushButton*>(QStringLiteral("cb_esc"))); });
    EXPECT_EQ(start(), QuilletApplication::Outcome::Halted);
    EXPECT_EQ(windows.opened(), std::vector<std::string>{"w_database"});
    EXPECT_EQ(boxes.shown().size(), boxesBefore);
    EXPECT_EQ(ProbePassWindow::opened, 0);
}

TEST_F(StartupTest, AfterTheRegistrationThePassWindowFindsItsDatabaseConnected)
{
    windows.script(
        [](wp::Window& w) { testsupport::clickThroughWindow(*w.findChild<QPushButton*>(QStringLiteral("cb_f2"))); });
    EXPECT_EQ(start(), QuilletApplication::Outcome::Running);
    EXPECT_EQ(windows.opened(), std::vector<std::string>{"w_database"});
    EXPECT_EQ(ProbePassWindow::opened, 1);
    EXPECT_TRUE(ProbePassWindow::connected);
    EXPECT_EQ(ProbePassWindow::database, "Store1");
    EXPECT_EQ(ProbePassWindow::infile, "SETUP.CFG");
    EXPECT_EQ(ProbePassWindow::title, "【Quillet】 ");
    EXPECT_EQ(gs_jglb, "价格类别");
    EXPECT_EQ(gs_database, "Store1");
    EXPECT_NE(g_api, nullptr);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(StartupTest, TheCompanyNameBecomesTheTitle)
{
    registered(platform::text::utf8ToGbk("GSMC=好运酒家\r\n"));
    EXPECT_EQ(start(), QuilletApplication::Outcome::Running);
    EXPECT_EQ(gs_title, "好运酒家");
    EXPECT_TRUE(windows.opened().empty()) << "a registered shop connects without the dialog";
}

TEST_F(StartupTest, MessageSixteenClosesEveryWindowAnswersAndEndsTheProgram)
{
    registered();
    ASSERT_EQ(start(), QuilletApplication::Outcome::Running);
    wp::Window* pass = application->passWindow();
    ASSERT_TRUE(pass->isVisible());
    auto folder = platform::winmsg::MessageFolder::open();
    const auto handle = platform::winmsg::findWindow(*folder, std::nullopt, "Quillet");
    ASSERT_GT(handle, 0);
    wp::Window response("w_response", {0, 0, 1000, 500});
    response.show();
    std::atomic<bool> answered{false};
    std::thread sender([&] { answered = platform::winmsg::sendMessage(*folder, handle, {16, 0, 1}).result.isOk(); });
    QEventLoop loop;
    QTimer::singleShot(15000, &loop, [&] { loop.exit(2); });
    const int ended = loop.exec();
    sender.join();
    EXPECT_EQ(ended, 0) << "the program's loops end with 0";
    EXPECT_TRUE(answered);
    EXPECT_FALSE(pass->isVisible());
    EXPECT_FALSE(response.isVisible());
}

namespace {

// main()'s own function, on the real modal dialog.
class MainFunctionTest : public ShopFixture {
protected:
    wp::ScriptedMessageBoxes boxes;
};

} // namespace

TEST_F(MainFunctionTest, AnsweredByEnterItKeepsThePassWindowOpenUntilItCloses)
{
    QTimer enter;
    QObject::connect(&enter, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == QStringLiteral("w_database") && modal->focusWidget())
            QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
    enter.start(50);
    ProbePassWindow::opened = 0;
    bool openWhileRunning = false;
    ProbePassWindow::whenRunning = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("w_cc_main")) {
                openWhileRunning = w->isVisible();
                w->close();
            }
        }
    };
    char name[] = "quillet";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(runQuillet(1, argv, probe()), 0);
    EXPECT_EQ(ProbePassWindow::opened, 1);
    EXPECT_TRUE(openWhileRunning);
    EXPECT_TRUE(ProbePassWindow::connected);
    EXPECT_FALSE(attachedFile("Store1").empty());
    EXPECT_TRUE(boxes.shown().empty());
    ProbePassWindow::whenRunning = nullptr;
}
