#pragma once

// tavrin's main form: the monitor page with the terminals of one port and the
// traffic trace, the test and download pages, the status bar and the port menu.
// The form starts hidden; the icon (through the log-in) or the host's code 12
// shows it, minimizing hides it into the notification area again. The messages to
// its window are routed by its HostMessageRouter, its icon kept by its MainFormTray;
// the form owns both.
//
// It owns the polling thread's control and reaches the terminal table only through
// the table's operations, none of which waits for the thread; the thread reaches the
// form only through the main-thread calls (the trace by the asynchronous post, the
// list by the synchronous call).

#include "terminal-manager/app/TerminalSettings.h"
#include "terminal-manager/db/Database.h"
#include "terminal-manager/db/Query.h"
#include "terminal-manager/db/Session.h"
#include "terminal-manager/gui/HostMessageRouter.h"
#include "terminal-manager/gui/MainFormTray.h"
#include "terminal-manager/gui/TerminalListView.h"
#include "terminal-manager/link/TraceMemoLines.h"
#include "terminal-manager/mail/MocyMessageDatabase.h"
#include "terminal-manager/polling/IDownloadView.h"
#include "terminal-manager/polling/IPollingView.h"

#include <QIcon>
#include <QStyle>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace tavrin {
class TerminalTable;
}

namespace tavrin::gui {

class HostChannel;
class TDownloadPage;
class TMessagePage;
class TSettingsPage;
class TTestPage;
class LoginDialogService;
class MessageBoxService;
class PollingControl;
class TrayIconService;

struct MainFormServices {
    // The terminal table the program's set-up made; it outlives the form.
    TerminalTable& table;
    TrayIconService& tray;
    MessageBoxService& boxes;
    HostChannel& host;
    LoginDialogService* login = nullptr;
    // Builds the port and terminal tables from the host's files.
    std::function<void()> loadStationsAndTerminals;
    // Creates the polling thread (suspended); it opens the ports.
    std::function<std::unique_ptr<PollingControl>()> createPollingThread;
    std::string settingsPath;
    // Where tavrin's own database is and the password of its login (the file
    // tavrin-database.ini); the connections stay closed until a page uses them.
    db::DatabaseSettings databaseSettings = {};
};

class TMainFrm final : public QWidget, public IPollingView, public IDownloadView {
    Q_OBJECT
public:
    static constexpr double kPollingJoinBoundMs = 5000;

    explicit TMainFrm(MainFormServices services, QWidget* parent = nullptr);
    ~TMainFrm() override;

    // The set-up after creation: settings, leftovers, pages, list, ports, thread.
    void InitMainForm();

    // The messages to the form's own window, and the form's notification-area icon.
    HostMessageRouter& hostMessages() { return m_hostMessages; }
    MainFormTray& tray() { return m_tray; }

    // Shows the form on the download page, without log-in; the icon stays.
    void ShowDownloadPage();
    // Brings the form to the front when it shows (another copy was started).
    void BringToFront();

    PollingControl* PollingThread();
    void StopPollingThread();

    void ShowPortTerminals(int portIndex);
    void SetViewStyle(ListViewStyle style);
    void sbListStateClick();
    // The wait-time field of the test page losing the focus.
    void Edt_timeExit();
    // One trace line on the main thread (GBK).
    void TraceLine(const std::string& line);
    void StatusText(int panel, const std::string& text);
    // Told at once and whenever the trace memo shows or hides.
    void setTraceShownListener(std::function<void(bool)> listener);

    void SyncTerminalList() override;
    void ShowTestResult(int terminal, int code) override;
    void ResetDownloadButton() override;
    void WriteDownloadState(int terminal, const std::string& text) override;
    void RepaintDownloadGrid() override;
    void ShowDownloadFailure() override;

    // tavrin's own database mocy. `Db` is the main connection, handed to the
    // query shortcuts (db::OpenQuery, db::ExecSql) at set-up. The settings page's
    // connection `MainThreadDB`, its grid queries `Qry_Jz` (stations) and `Qry_Dcj`
    // (terminals) belong to the connection context `MainFrmSession`, which every
    // page change closes before the new page reacts. The grids' update statements
    // `Uqry_Jz` and `UQry_Dcj` come from the statement catalogue at set-up. All
    // connect on first use.
    db::Database& Db() { return m_Db; }
    db::Database& MainThreadDB() { return m_MainThreadDB; }
    db::Session& MainFrmSession() { return m_MainFrmSession; }
    db::Query& Qry_Jz() { return m_Qry_Jz; }
    db::Query& Qry_Dcj() { return m_Qry_Dcj; }
    db::Query& Tmpqry() { return m_Tmpqry; }
    const db::UpdateSql& Uqry_Jz() const { return m_Uqry_Jz; }
    const db::UpdateSql& UQry_Dcj() const { return m_UQry_Dcj; }

    // The terminal table the form and its pages work on (the program's one table).
    TerminalTable& table() { return m_services.table; }
    const TerminalSettings& settings() const { return m_settings; }
    int shownPort() const { return m_shownPort; }
    const TraceMemoLines& traceLines() const { return m_trace; }

signals:
    // The form has closed: the polling thread is stopped and the ports are closed.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeInTheMiddleOfTheScreen();
    QIcon tabIcon(QStyle::StandardPixmap picture) const;
    void setupPages();
    QWidget* setupMonitorPage();
    QWidget* setupMessagePage();
    QWidget* setupTestPage();
    QWidget* setupDownloadPage();
    QWidget* setupSettingsPage();
    void setupTopPanel();
    void setupStatusBar();
    void setupListMenu();
    void applySettings();
    void setUpdateStatements();
    void tagPagesAndRemoveHidden();
    void removeHiddenPages();
    void startPollingThread();
    void BuildPortMenu();
    void pageChanged(int index);
    void buildTestPage();
    void buildDownloadPage();
    void CloseMainForm();
    void showNotice(const std::string& caption, const std::string& text);
    void applyTerminalList();
    void redrawTrace();
    void showNewestTraceLine();

    MainFormServices m_services;
    MainFormTray m_tray;
    HostMessageRouter m_hostMessages;
    TerminalSettings m_settings;
    TraceMemoLines m_trace;
    std::unique_ptr<PollingControl> m_polling;
    int m_shownPort = -1;
    bool m_closing = false;
    bool m_placed = false;
    // While the form is hidden the trace lines and status texts are kept, not drawn.
    bool m_traceStale = false;
    std::string m_statusTexts[3];
    bool m_statusStale[3] = {};
    bool m_listSyncPosted = false;
    std::function<void(bool)> m_traceShown;
    db::Database m_Db;
    db::Database m_MainThreadDB;
    db::Session m_MainFrmSession;
    db::Query m_Qry_Jz;
    db::Query m_Qry_Dcj;
    db::Query m_Tmpqry;
    db::UpdateSql m_Uqry_Jz;
    db::UpdateSql m_UQry_Dcj;
    // The message page's store: batches on MainThreadDB, lookups on Db.
    MocyMessageDatabase m_messages{m_MainThreadDB};

    QTabWidget* PControl = nullptr;
    QWidget* Panl_Top = nullptr;
    QPushButton* SB_Login = nullptr;
    QPushButton* SB_Exit = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* m_statusPanels[3] = {};
    TerminalListView* ListView = nullptr;
    QPlainTextEdit* Memo_rx = nullptr;
    QPushButton* sbListState = nullptr;
    QMenu* pmListView = nullptr;
    QMenu* m_portMenu = nullptr;
    QAction* m_viewActions[4] = {};
    TMessagePage* tsFsxx = nullptr;
    TTestPage* tsCs = nullptr;
    TDownloadPage* tsUnload = nullptr;
    TSettingsPage* tsCssz = nullptr; // removed at set-up
    QLineEdit* Edt_time = nullptr;
};

} // namespace tavrin::gui
