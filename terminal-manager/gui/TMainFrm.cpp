#include "terminal-manager/gui/TMainFrm.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/app/DesktopHelpers.h"
#include "terminal-manager/app/LeftoverFiles.h"
#include "terminal-manager/app/SettingsFieldRules.h"
#include "terminal-manager/db/QueryFunctions.h"
#include "terminal-manager/db/SqlByName.h"
#include "terminal-manager/gui/DownloadPage.h"
#include "terminal-manager/gui/GbkText.h"
#include "terminal-manager/gui/LoginDialogService.h"
#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/gui/MessagePage.h"
#include "terminal-manager/gui/PollingControl.h"
#include "terminal-manager/gui/SettingsPage.h"
#include "terminal-manager/gui/StatusGridWidget.h"
#include "terminal-manager/gui/TPrinter_Set0.h"
#include "terminal-manager/gui/TestPage.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/net/StationNotices.h"
#include "terminal-manager/polling/LinkTest.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>
#include <vector>

namespace tavrin::gui {
namespace {

constexpr int kTabWidth = 56;
constexpr int kTabIconSize = 50;
constexpr int kTopPanelDesignWidth = 330;
const char* const kTagProperty = "tag";
// The pages' tags: their positions before two of them are removed. What reacts to
// the page in view goes by the tag.
enum PageTag : int { kMonitorPage = 0, kMessagePage, kTestPage, kDownloadPage, kSettingsPage };

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

TMainFrm::TMainFrm(MainFormServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_tray(*this, m_services.tray, m_services.host, m_services.login)
    , m_hostMessages({m_services.host, m_services.table, m_tray, m_services.login, [this] { return m_polling.get(); },
          [this] { ShowDownloadPage(); }, [this] { close(); }})
{
    setObjectName("TMainFrm");
    setWindowTitle(QStringLiteral("Tavrin"));
    // A fixed border with minimize as its only button: closing is the host's, or
    // SIGTERM's; a click must not end tavrin behind the host's back.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(631, 462);
    placeInTheMiddleOfTheScreen();
    setupPages();
    setupStatusBar();
    setupTopPanel();
    setupListMenu();
    m_MainFrmSession.add(m_MainThreadDB);
    m_MainFrmSession.add(m_Qry_Jz);
    m_MainFrmSession.add(m_Qry_Dcj);
}

TMainFrm::~TMainFrm()
{
    StopPollingThread();
    if (db::MainDatabase() == &m_Db)
        db::SetMainDatabase(nullptr);
}

void TMainFrm::placeInTheMiddleOfTheScreen()
{
    QScreen* shown = screen();
    if (!shown)
        return;
    QSize whole = size();
    if (QWindow* window = windowHandle()) {
        QMargins frame = window->frameMargins();
        whole += QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    }
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, whole, shown->availableGeometry()).topLeft());
}

QIcon TMainFrm::tabIcon(QStyle::StandardPixmap picture) const
{
    // A style draws some of its pictures no larger than 16 px; every tab shows its
    // picture at the one icon size.
    const QSize size(kTabIconSize, kTabIconSize);
    QPixmap drawn = style()->standardIcon(picture).pixmap(size);
    if (drawn.size() == size)
        return QIcon(drawn);
    drawn = drawn.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap square(size);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawPixmap((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2, drawn);
    painter.end();
    return QIcon(square);
}

void TMainFrm::setupPages()
{
    PControl = new QTabWidget(this);
    PControl->setObjectName("PControl");
    PControl->setIconSize(QSize(kTabIconSize, kTabIconSize));
    PControl->setStyleSheet(
        QStringLiteral("QTabBar::tab { width: %1px; height: 55px; padding: 0px; margin: 0px; }").arg(kTabWidth));
    struct Page {
        QWidget* page;
        QStyle::StandardPixmap icon;
        const char* tip;
    };
    const Page pages[] = {
        {setupMonitorPage(), QStyle::SP_ComputerIcon, "实时监控"},
        {setupMessagePage(), QStyle::SP_MessageBoxInformation, "发送信息  "},
        {setupTestPage(), QStyle::SP_DialogApplyButton, "测试"},
        {setupDownloadPage(), QStyle::SP_ArrowDown, "下传"},
        {setupSettingsPage(), QStyle::SP_FileDialogDetailedView, "参数设置"},
    };
    for (const Page& page : pages) {
        int index = PControl->addTab(page.page, tabIcon(page.icon), QString());
        PControl->setTabToolTip(index, u(page.tip));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PControl);
    connect(PControl, &QTabWidget::currentChanged, this, [this](int index) { pageChanged(index); });
}

QWidget* TMainFrm::setupMessagePage()
{
    tsFsxx = new TMessagePage({m_services.table, m_services.boxes, &m_messages, NotifyStationComputer});
    return tsFsxx;
}

QWidget* TMainFrm::setupMonitorPage()
{
    auto* page = new QWidget;
    page->setObjectName("tsSsjk");
    ListView = new TerminalListView(page);
    ListView->setObjectName("ListView");
    Memo_rx = new QPlainTextEdit(page);
    Memo_rx->setObjectName("Memo_rx");
    Memo_rx->setReadOnly(true);
    Memo_rx->hide();
    sbListState = new QPushButton(u("详细信息"), page);
    sbListState->setObjectName("sbListState");
    sbListState->setProperty(kTagProperty, 0);
    connect(sbListState, &QPushButton::clicked, this, [this] { sbListStateClick(); });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(ListView, 1);
    layout->addWidget(Memo_rx, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(sbListState);
    layout->addLayout(buttons);
    return page;
}

QWidget* TMainFrm::setupTestPage()
{
    TTestPage::Services services{
        m_services.table, m_services.boxes, [this] { return m_polling.get(); }, [this] { Edt_timeExit(); }};
    tsCs = new TTestPage(services);
    Edt_time = &tsCs->waitField();
    connect(tsCs, &TTestPage::waitTimeLeft, this, [this] { Edt_timeExit(); });
    return tsCs;
}

QWidget* TMainFrm::setupDownloadPage()
{
    tsUnload = new TDownloadPage(m_services.table, m_services.boxes);
    return tsUnload;
}

QWidget* TMainFrm::setupSettingsPage()
{
    TSettingsPage::Services services{m_services.boxes, m_settings, m_services.settingsPath,
        SettingsGrids::Components{m_MainThreadDB, m_Qry_Jz, m_Qry_Dcj, m_Uqry_Jz, m_UQry_Dcj}, LocalComputerName(),
        [this] { applySettings(); }, {}, {},
        [this](const std::vector<std::string>& printers, const TSettingsPage::Categories& categories) {
            std::vector<PrinterCategory> rows;
            for (const auto& [number, name] : categories)
                rows.push_back({number, name});
            ShowPrinterDialog(m_services.boxes, printers, rows, m_services.settingsPath, this);
        }};
    tsCssz = new TSettingsPage(std::move(services));
    return tsCssz;
}

void TMainFrm::setupTopPanel()
{
    Panl_Top = new QWidget(this);
    Panl_Top->setObjectName("Panl_Top");
    SB_Login = new QPushButton(style()->standardIcon(QStyle::SP_TitleBarMinButton), QString(), Panl_Top);
    SB_Login->setObjectName("SB_Login");
    SB_Exit = new QPushButton(style()->standardIcon(QStyle::SP_TitleBarCloseButton), QString(), Panl_Top);
    SB_Exit->setObjectName("SB_Exit");
    auto* title = new QLabel(u("无线点菜机管理"), Panl_Top);
    auto* layout = new QHBoxLayout(Panl_Top);
    layout->addWidget(title, 1);
    layout->addWidget(SB_Login);
    layout->addWidget(SB_Exit);
    connect(
        SB_Login, &QPushButton::clicked, this, [this] { m_hostMessages.WindowMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0); });
    connect(SB_Exit, &QPushButton::clicked, this, [this] { close(); });
    Panl_Top->setGeometry(kTabWidth + 10, 0, kTopPanelDesignWidth, 55);
}

void TMainFrm::setupStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    const int widths[3] = {170, 460, 50};
    for (int i = 0; i < 3; ++i) {
        m_statusPanels[i] = new QLabel(StatusBar);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusPanels[i]->setFixedWidth(widths[i]);
        StatusBar->addWidget(m_statusPanels[i]);
    }
    layout()->addWidget(StatusBar);
}

void TMainFrm::setupListMenu()
{
    pmListView = new QMenu(this);
    pmListView->setObjectName("pmListView");
    const char* captions[4] = {"大图标(&G)", "小图标(&M)", "列表(&L)", "详细信息(&D)"};
    const ListViewStyle styles[4]
        = {ListViewStyle::LargeIcon, ListViewStyle::SmallIcon, ListViewStyle::List, ListViewStyle::Report};
    for (int i = 0; i < 4; ++i) {
        m_viewActions[i] = pmListView->addAction(u(captions[i]));
        m_viewActions[i]->setCheckable(true);
        ListViewStyle style = styles[i];
        connect(m_viewActions[i], &QAction::triggered, this, [this, style] { SetViewStyle(style); });
    }
    pmListView->addSeparator();
    m_portMenu = pmListView->addMenu(u("查看串口(&C)"));
    m_portMenu->setObjectName("pmPorts");
    m_portMenu->menuAction()->setProperty(kTagProperty, -1);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListView, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { pmListView->popup(ListView->mapToGlobal(at)); });
}

void TMainFrm::InitMainForm()
{
    SB_Exit->hide();
    setWindowTitle(QStringLiteral("Tavrin"));
    // Both connections log in as DBA with the one password setting; neither
    // connects before a page uses it.
    m_MainThreadDB.setSettings(m_services.databaseSettings);
    m_Db.setSettings(m_services.databaseSettings);
    applySettings();
    DeleteLeftoverFiles(programFolder());
    db::SetMainDatabase(&m_Db);
    tagPagesAndRemoveHidden();
    setUpdateStatements();
    PControl->setCurrentIndex(kMonitorPage);
    ListView->setColumns();
    if (m_services.loadStationsAndTerminals)
        m_services.loadStationsAndTerminals();
    BuildPortMenu();
    startPollingThread();
}

void TMainFrm::tagPagesAndRemoveHidden()
{
    for (int i = 0; i < PControl->count(); ++i)
        PControl->widget(i)->setProperty(kTagProperty, i);
    removeHiddenPages();
    // Beside the tab buttons left.
    Panl_Top->setGeometry(
        PControl->count() * kTabWidth + PControl->x() + 10, 0, kTopPanelDesignWidth + 2 * kTabWidth, 55);
    Panl_Top->raise();
}

void TMainFrm::startPollingThread()
{
    PollingControl* thread = PollingThread();
    // Opening the ports may show a box, and a close taken meanwhile ends the program.
    if (m_closing)
        StopPollingThread();
    else if (thread)
        thread->start();
}

void TMainFrm::setUpdateStatements()
{
    m_UQry_Dcj = {db::SqlByName(gbk("UQry_Dcj_Delete")), db::SqlByName(gbk("UQry_Dcj_Insert")),
        db::SqlByName(gbk("UQry_Dcj_Modify"))};
    m_Uqry_Jz = {db::SqlByName(gbk("UQry_JZ_Delete")), db::SqlByName(gbk("UQry_JZ_Insert")),
        db::SqlByName(gbk("UQry_JZ_Modify"))};
}

void TMainFrm::applySettings()
{
    LoadSettings(m_services.settingsPath, m_settings);
    TerminalTable& table = m_services.table;
    TDcj_Szxx printing;
    printing.PrintOrderList = m_settings.printOrderTicket;
    printing.PrintCheckout = m_settings.performCheckout;
    printing.PrintBill = m_settings.printBill;
    printing.PrintConsumption = m_settings.printConsumptionList;
    printing.PrintReturn = m_settings.printReturnTicket;
    printing.PrintTableChange = m_settings.printTableChangeTicket;
    printing.PrintTableMerge = m_settings.printTableMergeTicket;
    printing.HeadWaiterNo = m_settings.captainTerminal;
    printing.HelpNo = m_settings.helpTerminal;
    printing.Loaded = m_settings.loaded;
    table.ApplySettings(m_settings.modePort, printing);
    table.SetWaitTimeSetting(m_settings.waitTimeSetting);
    table.SetWaitTime(m_settings.waitTime);
    if (m_settings.waitTimeStored)
        Edt_time->setText(QString::number(m_settings.waitTimeSetting));
}

void TMainFrm::removeHiddenPages()
{
    // The settings page and the message page work on a database of their own that
    // this installation does not run; both go before the form is first shown.
    for (int position : {kSettingsPage, kMessagePage}) {
        QWidget* page = PControl->widget(position);
        PControl->removeTab(position);
        if (page == tsFsxx)
            tsFsxx = nullptr;
        delete page;
    }
    tsCssz = nullptr;
}

void TMainFrm::BuildPortMenu()
{
    std::vector<std::string> names = m_services.table.PortNames();
    for (size_t i = 0; i < names.size(); ++i) {
        QAction* action = m_portMenu->addAction(fromGbk(platform::text::asciiUpper(names[i])));
        action->setCheckable(true);
        action->setProperty(kTagProperty, static_cast<int>(i));
        int index = static_cast<int>(i);
        connect(action, &QAction::triggered, this, [this, index] { ShowPortTerminals(index); });
    }
    if (!names.empty())
        ShowPortTerminals(0);
    for (int i = 0; i < 4; ++i)
        m_viewActions[i]->setChecked(i == 0);
}

void TMainFrm::ShowPortTerminals(int portIndex)
{
    QList<QAction*> actions = m_portMenu->actions();
    if (portIndex < 0 || portIndex >= actions.size())
        return;
    if (m_shownPort == portIndex) {
        actions[portIndex]->setChecked(true);
        return;
    }
    for (QAction* action : actions)
        action->setChecked(false);
    actions[portIndex]->setChecked(true);
    m_shownPort = portIndex;
    m_portMenu->menuAction()->setProperty(kTagProperty, portIndex);
    ListView->clearRows();
    for (const TerminalListRow& row : m_services.table.TerminalRows(portIndex))
        ListView->addRow(row.number);
    applyTerminalList();
}

void TMainFrm::SyncTerminalList()
{
    // Refreshes asked for within one turn of the event loop are applied once.
    if (m_listSyncPosted)
        return;
    m_listSyncPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_listSyncPosted = false;
        applyTerminalList();
    });
}

void TMainFrm::applyTerminalList()
{
    std::vector<TerminalListRow> rows = m_services.table.TerminalRows(m_shownPort);
    int count = std::min(static_cast<int>(rows.size()), ListView->rowCount());
    for (int i = 0; i < count; ++i)
        ListView->setRowState(i, rows[static_cast<size_t>(i)].loginState, rows[static_cast<size_t>(i)].waiter);
}

void TMainFrm::ShowTestResult(int terminal, int code) { UpdateTestStats(terminal, code, tsCs->grid()); }

void TMainFrm::ResetDownloadButton() { tsUnload->ResetDownloadButton(); }

void TMainFrm::WriteDownloadState(int terminal, const std::string& text)
{
    tsUnload->WriteDownloadState(terminal, text);
}

void TMainFrm::RepaintDownloadGrid() { tsUnload->RepaintGrid(); }

void TMainFrm::ShowDownloadFailure()
{
    m_services.boxes.show({MessageBoxIcon::Information, gbk("提示"), gbk("下载失败!")});
}

void TMainFrm::SetViewStyle(ListViewStyle style)
{
    for (int i = 0; i < 4; ++i)
        m_viewActions[i]->setChecked(i == static_cast<int>(style));
    ListView->setViewStyle(style);
    if (style == ListViewStyle::LargeIcon)
        sbListState->setText(u("详细信息"));
    else if (style == ListViewStyle::Report)
        sbListState->setText(u("大图标(&G)"));
}

void TMainFrm::sbListStateClick()
{
    int tag = sbListState->property(kTagProperty).toInt();
    PollingControl* thread = m_polling.get();
    switch (tag) {
    case 0:
        Memo_rx->show();
        ListView->hide();
        if (thread && thread->paused())
            thread->resume();
        sbListState->setText(u("停止"));
        break;
    case 1:
        sbListState->setText(u("图标"));
        if (thread && !thread->paused())
            thread->pause();
        break;
    default:
        Memo_rx->hide();
        ListView->show();
        if (thread && thread->paused())
            thread->resume();
        sbListState->setText(u("详细信息"));
        break;
    }
    sbListState->setProperty(kTagProperty, (tag + 1) % 3);
    if (m_traceShown)
        m_traceShown(!Memo_rx->isHidden());
}

void TMainFrm::TraceLine(const std::string& line)
{
    m_trace.setVisible(!Memo_rx->isHidden());
    size_t before = m_trace.lines().size();
    if (!m_trace.append(line))
        return;
    if (!isVisible()) {
        // The memo keeps its lines by its 700-line rule; they are drawn when the form shows.
        m_traceStale = true;
        return;
    }
    if (m_traceStale) {
        redrawTrace();
        return;
    }
    if (m_trace.lines().size() <= before)
        Memo_rx->clear();
    Memo_rx->appendPlainText(fromGbk(line));
    showNewestTraceLine();
}

void TMainFrm::showNewestTraceLine()
{
    // The trace follows the traffic: its newest line is the one in view.
    Memo_rx->moveCursor(QTextCursor::End);
    QScrollBar* bar = Memo_rx->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void TMainFrm::setTraceShownListener(std::function<void(bool)> listener)
{
    m_traceShown = std::move(listener);
    if (m_traceShown)
        m_traceShown(!Memo_rx->isHidden());
}

void TMainFrm::redrawTrace()
{
    m_traceStale = false;
    QStringList lines;
    for (const std::string& line : m_trace.lines())
        lines << fromGbk(line);
    Memo_rx->setPlainText(lines.join(QLatin1Char('\n')));
    // Drawn as the form comes into view: the memo scrolls once it is laid out.
    QTimer::singleShot(0, this, [this] { showNewestTraceLine(); });
}

void TMainFrm::StatusText(int panel, const std::string& text)
{
    if (panel < 0 || panel >= 3)
        return;
    m_statusTexts[panel] = text;
    m_statusStale[panel] = !isVisible();
    if (!m_statusStale[panel])
        m_statusPanels[panel]->setText(fromGbk(text));
}

void TMainFrm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        // The window's frame is known now: the whole window goes in the middle.
        m_placed = true;
        placeInTheMiddleOfTheScreen();
    }
    if (m_traceStale)
        redrawTrace();
    for (int panel = 0; panel < 3; ++panel) {
        if (m_statusStale[panel]) {
            m_statusStale[panel] = false;
            m_statusPanels[panel]->setText(fromGbk(m_statusTexts[panel]));
        }
    }
}

void TMainFrm::Edt_timeExit()
{
    WaitTimeDecision decision
        = tavrin::Edt_timeExit(toGbk(Edt_time->text()), m_settings, m_services.table, m_services.settingsPath);
    switch (decision.outcome) {
    case WaitTimeOutcome::EmptyField:
        Edt_time->setFocus();
        return;
    case WaitTimeOutcome::Unchanged:
        return;
    case WaitTimeOutcome::TooShort:
    case WaitTimeOutcome::TooLong:
        if (decision.notice)
            showNotice(decision.notice->caption, decision.notice->text);
        Edt_time->selectAll();
        return;
    case WaitTimeOutcome::Applied:
        return;
    }
}

void TMainFrm::showNotice(const std::string& caption, const std::string& text)
{
    m_services.boxes.show({MessageBoxIcon::Information, caption.empty() ? std::string("Tavrin") : caption, text});
}

void TMainFrm::pageChanged(int index)
{
    // Whatever comes into view reads afresh: no connection, transaction or grid
    // change of the page left behind outlives the change.
    if (m_MainFrmSession.isOpen())
        m_MainFrmSession.close();
    QWidget* page = PControl->widget(index);
    if (!page)
        return;
    if (tsCssz)
        tsCssz->PageLeft();
    switch (page->property(kTagProperty).toInt()) {
    case kMessagePage:
        if (tsFsxx && tsFsxx->treeEmpty())
            tsFsxx->BuildTerminalTree();
        break;
    case kTestPage:
        buildTestPage();
        break;
    case kDownloadPage:
        buildDownloadPage();
        break;
    case kSettingsPage:
        if (tsCssz)
            tsCssz->PControlChange();
        break;
    default:
        break;
    }
}

void TMainFrm::buildTestPage()
{
    if (!tsCs->treeEmpty())
        return;
    tsCs->BuildTerminalTree();
    tsCs->FillStatusGrid();
    Edt_time->setText(QString::number(m_services.table.WaitTimeSetting()));
}

void TMainFrm::buildDownloadPage()
{
    if (!tsUnload->treeEmpty())
        return;
    tsUnload->BuildTerminalTree();
    tsUnload->FillStatusGrid();
}

void TMainFrm::ShowDownloadPage()
{
    // The host may bring the page up before anybody entered it.
    buildDownloadPage();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    for (int i = 0; i < PControl->count(); ++i) {
        if (PControl->widget(i)->property(kTagProperty).toInt() == kDownloadPage)
            PControl->setCurrentIndex(i);
    }
}

void TMainFrm::BringToFront()
{
    if (isHidden())
        return;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

PollingControl* TMainFrm::PollingThread()
{
    if (!m_polling && m_services.createPollingThread)
        m_polling = m_services.createPollingThread();
    return m_polling.get();
}

void TMainFrm::StopPollingThread()
{
    if (!m_polling)
        return;
    try {
        m_polling->shutdown(kPollingJoinBoundMs);
    } catch (const std::exception& error) {
        AssertLog(std::string("polling thread shutdown failed: ") + error.what(), "TMainFrm", 0);
    } catch (...) {
        AssertLog("polling thread shutdown failed", "TMainFrm", 0);
    }
    m_polling.reset();
}

void TMainFrm::closeEvent(QCloseEvent* event)
{
    event->accept();
    CloseMainForm();
}

void TMainFrm::CloseMainForm()
{
    // Every close ends the program: a later one asks for the end again.
    if (m_closing) {
        emit closed();
        return;
    }
    m_closing = true;
    // An open log-in would refuse the application's quit and keep the program alive.
    if (m_services.login && m_services.login->isOpen())
        m_services.login->close();
    m_tray.RemoveTrayIcon();
    hide();
    StopPollingThread();
    emit closed();
}

} // namespace tavrin::gui
