#include "terminal-manager/gui/Tlogin.h"

#include "platform/clock/Clock.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/db/Employees.h"
#include "terminal-manager/db/QueryFunctions.h"
#include "terminal-manager/gui/GbkText.h"
#include "terminal-manager/gui/HostChannel.h"
#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/gui/RunningCopy.h"
#include "terminal-manager/gui/Tlogin_mmxg0.h"
#include "terminal-manager/relay/HostNotifier.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <cmath>
#include <optional>

namespace tavrin::gui {

namespace {

constexpr int kOperatorLength = 4;
constexpr int kPasswordLength = 8;

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

// Restores a button's enabled state however the log-in ends.
class DisabledWhile {
public:
    explicit DisabledWhile(QPushButton* button)
        : m_button(button)
    {
        m_button->setEnabled(false);
    }
    ~DisabledWhile() { m_button->setEnabled(true); }
    DisabledWhile(const DisabledWhile&) = delete;
    DisabledWhile& operator=(const DisabledWhile&) = delete;

private:
    QPushButton* m_button;
};

} // namespace

std::unique_ptr<HostLogin> Tlogin::exchangeWith(HostChannel& host, platform::clock::Clock& clock)
{
    return std::make_unique<HostLogin>(clock, [&host] { return host.postToHost(WM_HOSTCMD, 0, kLoginRequestCode); });
}

Tlogin::Tlogin(Services services, QWidget* parent)
    : Tlogin(services, exchangeWith(services.host, services.clock), nullptr, parent)
{
}

Tlogin::Tlogin(Services services, HostLogin& exchange, QWidget* parent)
    : Tlogin(std::move(services), nullptr, &exchange, parent)
{
}

Tlogin::Tlogin(Services services, std::unique_ptr<HostLogin> own, HostLogin* shared, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_services(std::move(services))
    , m_ownLogin(std::move(own))
    , m_hostLogin(shared ? *shared : *m_ownLogin)
{
    setObjectName("Tlogin");
    setWindowTitle(QStringLiteral("请登录："));
    setModal(true);
    setupControls();
}

Tlogin::~Tlogin() = default;

void Tlogin::setupControls()
{
    auto* layout = new QGridLayout(this);
    setupFields();
    setupButtons();
    la_ts1 = new QLabel(QStringLiteral("您已是第"), this);
    la_ts2 = new QLabel(QStringLiteral("0"), this);
    la_ts3 = new QLabel(QStringLiteral("次不正确登录！"), this);
    for (QLabel* label : {la_ts1, la_ts2, la_ts3})
        label->hide();
    la_ts1->setObjectName("la_ts1");
    la_ts2->setObjectName("la_ts2");
    la_ts3->setObjectName("la_ts3");
    placeControls(*layout);
    connect(Bit_ok, &QPushButton::clicked, this, &Tlogin::Bit_okClick);
    connect(Bit_exit, &QPushButton::clicked, this, &Tlogin::Bit_exitClick);
    connect(Bit_xg, &QPushButton::clicked, this, &Tlogin::Bit_xgClick);
    // A fixed dialog: its size is its layout's, and the operator cannot change it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(com_gh, pass);
    setTabOrder(pass, Bit_ok);
    setTabOrder(Bit_ok, Bit_exit);
}

void Tlogin::setupFields()
{
    com_gh = new QLineEdit(this);
    com_gh->setObjectName("com_gh");
    com_gh->setMaxLength(kOperatorLength);
    // Pasted text passes the same rule as typed keys.
    com_gh->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), com_gh));
    com_gh->installEventFilter(this);
    pass = new QLineEdit(this);
    pass->setObjectName("pass");
    pass->setMaxLength(kPasswordLength);
    pass->setEchoMode(QLineEdit::Password);
    // One "*" a character, whatever the style's own mask character.
    pass->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    pass->installEventFilter(this);
}

void Tlogin::setupButtons()
{
    Bit_ok = new QPushButton(QStringLiteral("确定"), this);
    Bit_ok->setObjectName("Bit_ok");
    Bit_ok->setAutoDefault(false);
    Bit_exit = new QPushButton(QStringLiteral("退出"), this);
    Bit_exit->setObjectName("Bit_exit");
    Bit_exit->setAutoDefault(false);
    // The password change works on tavrin's own database, which serves no log-in.
    Bit_xg = new QPushButton(QStringLiteral("改密码"), this);
    Bit_xg->setObjectName("Bit_xg");
    Bit_xg->hide();
}

void Tlogin::placeControls(QGridLayout& layout)
{
    layout.addWidget(new QLabel(QStringLiteral("操作员："), this), 0, 0);
    layout.addWidget(com_gh, 0, 1, 1, 2);
    layout.addWidget(new QLabel(QStringLiteral("密码："), this), 1, 0);
    layout.addWidget(pass, 1, 1, 1, 2);
    layout.addWidget(la_ts1, 2, 0);
    layout.addWidget(la_ts2, 2, 1);
    layout.addWidget(la_ts3, 2, 2);
    layout.addWidget(Bit_ok, 3, 0);
    layout.addWidget(Bit_exit, 3, 1);
    layout.addWidget(Bit_xg, 3, 2);
}

bool Tlogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == com_gh) {
        if (isEnter(key)) {
            focusNextChild();
            return true;
        }
        const QString text = key->text();
        const bool digit = text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
        // Tab moves on between the fields, as in every dialog; it types nothing.
        const bool moving = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (!text.isEmpty() && !digit && !moving && key->key() != Qt::Key_Backspace)
            return true;
    } else if (watched == pass && isEnter(key)) {
        // While a request waits the button is disabled, and so is Enter.
        if (!m_hostLogin.isWaiting())
            Bit_okClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tlogin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)))
        return;
    QDialog::keyPressEvent(event);
}

void Tlogin::closeEvent(QCloseEvent* event)
{
    if (m_leaving)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void Tlogin::reject()
{
    // Esc and the window's close end here: the dialog stays.
}

void Tlogin::Bit_okClick()
{
    if (m_hostLogin.isWaiting())
        return;
    LoginResult result = askHost();
    if (m_leaving) // abandoned while the request waited
        return;
    switch (result) {
    case LoginResult::Accepted:
        m_leaving = true;
        accept();
        break;
    case LoginResult::Refused:
    case LoginResult::TimedOut:
    case LoginResult::RequestNotWritten:
        m_services.boxes.show(
            {MessageBoxIcon::Information, platform::text::utf8ToGbk("提示"), platform::text::utf8ToGbk("密码错误!")});
        break;
    case LoginResult::Waiting:
    case LoginResult::Busy:
        break;
    }
}

LoginResult Tlogin::askHost()
{
    DisabledWhile disabled(Bit_ok);
    LoginResult result = m_hostLogin.start(toGbk(com_gh->text()), toGbk(pass->text()));
    // The host's answer comes as a message to the form while the loop runs.
    while (result == LoginResult::Waiting) {
        waitOnce(m_hostLogin.deadlineMs());
        result = m_hostLogin.check();
    }
    return result;
}

void Tlogin::Bit_exitClick()
{
    m_leaving = true;
    done(QDialog::Rejected);
    if (m_services.exitToTray)
        m_services.exitToTray();
}

bool Tlogin::CheckPassword()
{
    const std::string operatorText = toGbk(com_gh->text());
    if (platform::text::trimBlanks(operatorText).empty()) {
        message("操作员不能为空!");
        com_gh->setFocus();
        return false;
    }
    std::optional<db::Employee> employee = findOperator(operatorText);
    if (employee) {
        m_operator = std::move(*employee);
        return true;
    }
    passwordRefused();
    return false;
}

std::optional<db::Employee> Tlogin::findOperator(const std::string& operatorText)
{
    db::Database* database = db::MainDatabase();
    if (!database)
        return std::nullopt;
    db::Status status;
    std::optional<db::Employee> employee = db::FindEmployee(*database, operatorText, toGbk(pass->text()), status);
    // As after any failed query: the next use connects afresh.
    if (!status.ok())
        database->close();
    return employee;
}

void Tlogin::passwordRefused()
{
    message("输入的密码错误!");
    for (QLabel* label : {la_ts1, la_ts2, la_ts3})
        label->show();
    la_ts2->setText(QString::number(++m_failedChecks));
    if (m_failedChecks == 3) {
        m_leaving = true;
        done(QDialog::Rejected);
        if (m_services.endProgram)
            m_services.endProgram();
        return;
    }
    com_gh->setFocus();
}

void Tlogin::message(const char* utf8Text)
{
    m_services.boxes.show({MessageBoxIcon::Information, kApplicationTitle, gbk(utf8Text)});
}

void Tlogin::Bit_xgClick()
{
    if (!CheckPassword())
        return;
    db::Database* main = db::MainDatabase();
    Tlogin_mmxg0 dialog(m_services.boxes,
        main ? main->settings() : db::loadDatabaseSettings(db::databaseSettingsPath()), m_operator->number, this);
    dialog.exec();
}

void Tlogin::abandon()
{
    m_leaving = true;
    if (m_hostLogin.isWaiting()) {
        // Ends the wait at once instead of at its deadline: an abandoned request is
        // refused.
        m_hostLogin.abandon();
        if (m_wait)
            m_wait->quit();
    }
    done(QDialog::Rejected);
}

void Tlogin::WMLoginAnswer()
{
    m_hostLogin.answerArrived();
    if (m_wait)
        m_wait->quit();
}

void Tlogin::waitOnce(double deadlineMs)
{
    const double left = deadlineMs - m_services.clock.nowMs();
    if (left <= 0)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(std::ceil(left)));
    m_wait = &loop;
    loop.exec();
    m_wait = nullptr;
}

} // namespace tavrin::gui
