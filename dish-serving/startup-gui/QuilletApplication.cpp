#include "dish-serving/startup-gui/QuilletApplication.h"

#include "dish-serving/setup-cfg/SetupCfg.h"
#include "dish-serving/setup-cfg/SetupCfgReaders.h"
#include "dish-serving/startup-gui/f_register_sql.h"
#include "dish-serving/startup/DefaultDbPass.h"
#include "dish-serving/startup/Globals.h"
#include "dish-serving/startup/StartupRules.h"
#include "dish-serving/startup/vrn_nvo_api.h"

#include "platform/l10n/QtTranslations.h"
#include "platform/process/Processes.h"
#include "platform/winmsg/Messaging.h"
#include "platform/winmsg/qt/QtMessageWindow.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/Pointer.h"

#include <QApplication>

#include <cstdio>
#include <optional>

namespace quillet {
namespace {

constexpr const char* kHaltTitle = "系统信息!";

std::optional<platform::winmsg::MessageFolder> messageFolder()
{
    platform::winmsg::Result error;
    auto folder = platform::winmsg::MessageFolder::open(&error);
    if (!folder)
        std::fprintf(stderr, "quillet: no window-message folder: %s\n", error.message().c_str());
    return folder;
}

} // namespace

QuilletApplication::QuilletApplication(PassWindowFactory factory)
    : m_factory(std::move(factory))
{
}

QuilletApplication::~QuilletApplication() { destroy(); }

void QuilletApplication::create()
{
    // The platform's standard objects (the message object, sqlca, the SQL areas and
    // the error object) exist as globals from the program's start. Qt's own texts (the
    // buttons of every box, start-up's included) are in Chinese from here on.
    platform::l10n::installQtTranslations();
}

QuilletApplication::Outcome QuilletApplication::open(const std::string& /*commandline*/)
{
    const std::string computerName = readComputerName();
    closeRunningCopy(std::string(kPassWindowTitle));
    gs_title = std::string(kInitialTitle);
    wp::setPointer(wp::Pointer::HourGlass);
    gs_infile = std::string(kSetupFileName);
    if (!setupcfg::exists(gs_infile)) {
        wp::messageBox(kHaltTitle, "没有数据库连接文件,系统将关闭!", wp::Icon::StopSign);
        return Outcome::Halted;
    }
    gs_gsmc = setupcfg::readCompanyName(gs_infile);
    if (setupcfg::registrationRequested(setupcfg::readNetLoc(gs_infile)) && f_register_sql() != 0)
        return Outcome::Halted;
    if (!connectDefaultTransaction(computerName)) {
        wp::messageBox(kHaltTitle, "没有连接到数据库,系统将关闭!", wp::Icon::StopSign);
        return Outcome::Halted;
    }
    g_api = std::make_unique<vrn_nvo_api>();
    gs_jglb = std::string(kPriceCategoryListName);
    if (!gs_gsmc.empty())
        gs_title = gs_gsmc;
    openPassWindow();
    return Outcome::Running;
}

void QuilletApplication::destroy()
{
    m_messageWindow.reset();
    m_passWindow.reset();
}

void QuilletApplication::closeRunningCopy(const std::string& title) const
{
    auto folder = messageFolder();
    if (!folder)
        return;
    const auto running = platform::winmsg::findWindow(*folder, std::nullopt, title);
    if (running <= 0)
        return;
    const auto sent = platform::winmsg::sendMessage(*folder, running, {kCloseMessage, 0, 1});
    if (sent.result.status() == platform::winmsg::Status::TimedOut)
        std::fprintf(stderr, "quillet: the running copy (window %d) did not answer the close within %d ms\n",
            static_cast<int>(running), platform::winmsg::DefaultSendTimeoutMs);
}

bool QuilletApplication::connectDefaultTransaction(const std::string& computerName)
{
    const setupcfg::ConnectionProfile profile
        = setupcfg::readConnectionProfile(gs_infile, computerName, defaultDbPass());
    sqlca.DBMS = profile.dbms;
    sqlca.Database = profile.database;
    sqlca.UserID = profile.userId;
    sqlca.DBPass = profile.dbPass;
    sqlca.LogID = profile.logId;
    sqlca.LogPass = profile.logPass;
    sqlca.ServerName = profile.serverName;
    sqlca.DBParm = profile.dbParm;
    gs_database = sqlca.Database;
    return sqlca.connect() == 0;
}

void QuilletApplication::openPassWindow()
{
    m_passWindow = m_factory();
    QObject::connect(m_passWindow.get(), &wp::Window::closed, [] { QCoreApplication::exit(0); });
    registerPassWindow();
    m_passWindow->openWindow();
}

void QuilletApplication::registerPassWindow()
{
    auto folder = messageFolder();
    if (!folder)
        return;
    platform::winmsg::Result error;
    m_messageWindow
        = platform::winmsg::QtMessageWindow::create(*folder, m_passWindow->name(), m_passWindow->title(), &error);
    if (!m_messageWindow) {
        std::fprintf(stderr, "quillet: a second copy will not find this one: %s\n", error.message().c_str());
        return;
    }
    m_messageWindow->setHandler([this](std::uint32_t message, std::int64_t, std::int64_t) -> std::int64_t {
        return message == kCloseMessage ? closeEverything() : 0;
    });
}

std::int64_t QuilletApplication::closeEverything()
{
    // Response windows first, the pass window last; the answer goes once all are
    // closed, and the program ends when control is back in its event loops.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != m_passWindow.get())
            window->close();
    }
    if (m_passWindow)
        m_passWindow->close();
    QCoreApplication::exit(0);
    return 0;
}

int runQuillet(int argc, char** argv, PassWindowFactory factory)
{
    platform::process::ignoreBrokenPipes();
    std::optional<QApplication> ownApplication;
    if (!QApplication::instance())
        ownApplication.emplace(argc, argv);
    // Closing the registration's windows must not end the program; only the pass
    // window's close does.
    QApplication::setQuitOnLastWindowClosed(false);
    QuilletApplication application(std::move(factory));
    application.create();
    std::string commandline;
    for (int i = 1; i < argc; ++i)
        commandline += (i > 1 ? " " : "") + std::string(argv[i]);
    if (application.open(commandline) == QuilletApplication::Outcome::Halted) {
        application.destroy();
        return 1;
    }
    const int result = QApplication::exec();
    application.destroy();
    return result;
}

} // namespace quillet
