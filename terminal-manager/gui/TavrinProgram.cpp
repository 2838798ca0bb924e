#include "terminal-manager/gui/TavrinProgram.h"

#include "platform/clock/Clock.h"
#include "platform/l10n/QtTranslations.h"
#include "platform/process/Processes.h"
#include "platform/winmsg/Messaging.h"
#include "platform/winmsg/qt/QtMessageWindow.h"
#include "terminal-manager/app/AppExceptionHandler.h"
#include "terminal-manager/app/ErrorLog.h"
#include "terminal-manager/app/ErrorMessage.h"
#include "terminal-manager/app/TerminalSettings.h"
#include "terminal-manager/gui/GbkText.h"
#include "terminal-manager/gui/QtMainThreadCalls.h"
#include "terminal-manager/gui/QtMessageBoxService.h"
#include "terminal-manager/gui/QtScreenCapture.h"
#include "terminal-manager/gui/QtTrayIconService.h"
#include "terminal-manager/gui/ReadThreadControl.h"
#include "terminal-manager/gui/RunningCopy.h"
#include "terminal-manager/gui/ServiceErrorMessageBox.h"
#include "terminal-manager/gui/ServiceMessageSink.h"
#include "terminal-manager/gui/StartError.h"
#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/gui/TavrinApplication.h"
#include "terminal-manager/gui/TerminationSignal.h"
#include "terminal-manager/gui/TfPrintForm.h"
#include "terminal-manager/gui/TloginService.h"
#include "terminal-manager/gui/WinMsgHostChannel.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/LinkClock.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/link/TraceSink.h"
#include "terminal-manager/net/MessageServer.h"
#include "terminal-manager/net/StationNotices.h"
#include "terminal-manager/polling/PostingStatusSink.h"
#include "terminal-manager/polling/PostingTraceSink.h"
#include "terminal-manager/relay/HostNotifier.h"
#include "terminal-manager/relay/TTransTxt_Duzi.h"
#include "terminal-manager/relay/TxtLists.h"
#include "terminal-manager/relay/WinMsgHostNotifier.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::gui {

namespace {

using platform::winmsg::QtMessageWindow;

std::optional<platform::winmsg::WindowHandle> hostHandleArgument(std::string_view text)
{
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return platform::winmsg::isValidHandle(value) ? static_cast<platform::winmsg::WindowHandle>(value) : 0;
}

// The run-time's report of an argument that is not a whole number; the program ends
// with status 1 once the operator has closed the box.
int refuseHostArgument(const char* argument)
{
    QtMessageBoxService boxes;
    ShowStartError(
        boxes, "EConvertError", "'" + toGbk(QString::fromLocal8Bit(argument)) + "' is not a valid integer value");
    return 1;
}

// Everything that lives from the form's creation to the end of the loop.
class Program {
public:
    Program(const platform::winmsg::MessageFolder& folder, platform::winmsg::WindowHandle hostWindow)
        : m_folder(folder)
        , m_notifier(folder, hostWindow)
        , m_relay(m_notifier, linkClock())
        , m_errorBox(m_boxes)
        , m_handler(m_screen, m_errorBox)
    {
    }

    bool createWindows()
    {
        platform::winmsg::Result error;
        m_appWindow = QtMessageWindow::create(m_folder, kApplicationClass, kApplicationTitle, &error);
        if (m_appWindow)
            m_formWindow = QtMessageWindow::create(m_folder, kMainFormClass, kApplicationTitle, &error);
        if (!m_formWindow) {
            std::fprintf(stderr, "tavrin: cannot create its window: %s\n", error.message().c_str());
            return false;
        }
        return true;
    }

    int run(TavrinApplication& app)
    {
        createForm(app);
        startMessageServer();
        routeWindowMessages();
        QObject::connect(m_form.get(), &TMainFrm::closed, &app, [this] { endLoops(); });
        TerminationSignal signal([this] { m_form->close(); });
        if (m_notifier.hostWindow() != 0)
            m_channel->postToHost(WM_HOSTCMD, m_formWindow->handle(), m_formWindow->handle());
        fPrintForm = new TfPrintForm;
        try {
            m_form->InitMainForm();
        } catch (...) {
            endAfterFailedSetUp(std::current_exception());
            return 1;
        }
        int status = 0;
        // A close taken while a box of the set-up was up has ended the program already.
        if (!m_ended) {
            m_form->tray().ShowTrayIcon();
            installSinks();
            status = app.exec();
        }
        finish();
        return status;
    }

private:
    // The form with what it works through: the main-thread calls, the message sink,
    // the host channel and the log-in.
    void createForm(TavrinApplication& app)
    {
        app.setExceptionHandler(&m_handler);
        m_calls = std::make_unique<QtMainThreadCalls>(app);
        m_sink = std::make_unique<ServiceMessageSink>(m_boxes, app, "Tavrin");
        setMessageSink(m_sink.get());
        m_channel = std::make_unique<WinMsgHostChannel>(m_notifier, m_formWindow->handle());
        m_login = std::make_unique<TloginService>(
            Tlogin::Services{*m_channel, m_boxes, platform::clock::systemClock(),
                [this] { m_form->tray().MinimizeToTray(); }, [this] { m_form->close(); }},
            nullptr);
        m_form = std::make_unique<TMainFrm>(services());
    }

    // Both windows take the form's messages; the application window also answers a
    // second copy's call to the front.
    void routeWindowMessages()
    {
        m_formWindow->setHandler([this](std::uint32_t message, std::int64_t w, std::int64_t l) {
            return m_form->hostMessages().WindowMessage(message, w, l);
        });
        m_appWindow->setHandler([this](std::uint32_t message, std::int64_t w, std::int64_t l) -> std::int64_t {
            if (message != WM_TAVRIN_BRINGTOFRONT)
                return m_form->hostMessages().WindowMessage(message, w, l);
            m_form->BringToFront();
            return 1;
        });
    }

    MainFormServices services()
    {
        MainFormServices s{m_table, m_tray, m_boxes, *m_channel, m_login.get(), {}, {}, {}};
        s.loadStationsAndTerminals = [this] { m_relay.LoadStationsAndTerminals(m_table); };
        s.createPollingThread = [this]() -> std::unique_ptr<PollingControl> {
            return std::make_unique<ReadThreadControl>(m_table, m_relay, *m_calls, *m_form, m_form.get());
        };
        s.settingsPath = settingsFilePath();
        s.databaseSettings = db::loadDatabaseSettings(db::databaseSettingsPath());
        return s;
    }

    // Notices from the other terminal managers. A port another program holds is
    // tried again until it is free; meanwhile tavrin runs on without notices.
    void startMessageServer()
    {
        m_messageServer = std::make_unique<MessageServer>(
            [this](const NetMessage& message) { MsgServMSG(m_table, message.Sender, message.Text); });
        if (!m_messageServer->startRetrying(StationMessagePort()))
            AssertLog("message server not started: " + m_messageServer->errorString(), "MsgServ", 1);
    }

    void installSinks()
    {
        TMainFrm* form = m_form.get();
        m_trace = std::make_unique<PostingTraceSink>(*m_calls, [form](std::string line) { form->TraceLine(line); });
        PostingTraceSink* trace = m_trace.get();
        form->setTraceShownListener([trace](bool shown) { trace->setAccepting(shown); });
        m_status = std::make_unique<PostingStatusSink>(
            *m_calls, [form](int panel, std::string text) { form->StatusText(panel, text); });
        TraceMemo = m_trace.get();
        setStatusSink(m_status.get());
    }

    // The form has closed. The main loop may not run yet: a box of the set-up (a port
    // that cannot be opened) runs a loop of its own, and a quit asked for before the
    // main loop starts is dropped. Exiting ends every loop that runs, the box's too,
    // and keeps later boxes from waiting; run() then does not start the main loop.
    void endLoops()
    {
        m_ended = true;
        QCoreApplication::exit(0);
    }

    // The error line goes to the log file, the run-time's report to standard error and
    // to the operator in a box, and then the program ends. The host already holds this
    // program's handle; the windows go first so their entries leave the message folder
    // at once, while the box waits for the operator.
    void endAfterFailedSetUp(const std::exception_ptr& error)
    {
        ErrorInfo info;
        try {
            info = describeException(error);
        } catch (...) {
            info = ErrorInfo{ErrorKind::Other, "Exception", ""};
        }
        m_formWindow.reset();
        m_appWindow.reset();
        appendErrorLine(logFilePath(), captionPart(std::nullopt), info.className, info.message);
        if (!m_ended)
            ShowStartError(m_boxes, info.className, info.message);
        finish();
    }

    void finish()
    {
        delete fPrintForm;
        m_form->close();
        m_messageServer.reset();
        m_calls->shutdown();
        TraceMemo = nullptr;
        setStatusSink(nullptr);
        setMessageSink(nullptr);
        m_form.reset();
    }

    // The ports and terminals; first in, last out: every layer below works on it.
    TerminalTable m_table;
    const platform::winmsg::MessageFolder& m_folder;
    WinMsgHostNotifier m_notifier;
    TTransTxt_Duzi m_relay;
    QtMessageBoxService m_boxes;
    QtScreenCapture m_screen;
    ServiceErrorMessageBox m_errorBox;
    AppExceptionHandler m_handler;
    std::unique_ptr<QtTrayIconService> m_trayService = std::make_unique<QtTrayIconService>();
    QtTrayIconService& m_tray = *m_trayService;
    std::unique_ptr<QtMessageWindow> m_appWindow;
    std::unique_ptr<QtMessageWindow> m_formWindow;
    std::unique_ptr<QtMainThreadCalls> m_calls;
    std::unique_ptr<ServiceMessageSink> m_sink;
    std::unique_ptr<WinMsgHostChannel> m_channel;
    std::unique_ptr<PostingTraceSink> m_trace;
    std::unique_ptr<PostingStatusSink> m_status;
    std::unique_ptr<TloginService> m_login;
    std::unique_ptr<MessageServer> m_messageServer;
    std::unique_ptr<TMainFrm> m_form;
    bool m_ended = false;
};

} // namespace

int runTavrin(int argc, char** argv)
{
    platform::process::ignoreBrokenPipes();
    InitTxtFolder();
    platform::winmsg::Result error;
    std::optional<platform::winmsg::MessageFolder> folder = platform::winmsg::MessageFolder::open(&error);
    if (!folder) {
        std::fprintf(stderr, "tavrin: %s\n", error.message().c_str());
        return 1;
    }
    if (platform::winmsg::WindowHandle running = findRunningCopy(*folder))
        return bringRunningCopyToFront(*folder, running) ? 0 : 1;
    // Without the host's handle there is nobody to work for: no window is made.
    if (argc < 2)
        return 0;
    TavrinApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tavrin"));
    app.setQuitOnLastWindowClosed(false);
    platform::l10n::installQtTranslations();
    std::optional<platform::winmsg::WindowHandle> hostWindow = hostHandleArgument(argv[1]);
    if (!hostWindow)
        return refuseHostArgument(argv[1]);
    Program program(*folder, *hostWindow);
    if (!program.createWindows())
        return 1;
    return program.run(app);
}

} // namespace tavrin::gui
