#include "terminal-manager/gui/Tlogin_mmxg0.h"

#include "terminal-manager/db/Employees.h"
#include "terminal-manager/gui/GbkText.h"
#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/gui/RunningCopy.h"
#include "terminal-manager/link/ProgramLocation.h"

#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace tavrin::gui {
namespace {

// As long as the log-in dialog's password entry takes: a longer one could never
// be typed there.
constexpr int kPasswordLength = 8;

bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

} // namespace

Tlogin_mmxg0::Tlogin_mmxg0(
    MessageBoxService& boxes, db::DatabaseSettings settings, std::string operatorNo, QWidget* parent)
    : QDialog(parent)
    , m_boxes(boxes)
    , m_operatorNo(std::move(operatorNo))
    , ado(std::move(settings))
{
    setObjectName(QStringLiteral("Tlogin_mmxg0"));
    setWindowTitle(QStringLiteral("修改密码"));
    setModal(true);
    auto* layout = new QGridLayout(this);
    setupPicture();
    setupEntries();
    setupButtons();
    layout->addWidget(Image3, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("密  码："), this), 1, 0);
    layout->addWidget(edt_mm1, 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("密  码："), this), 2, 0);
    layout->addWidget(edt_mm2, 2, 1);
    layout->addWidget(HemiBtn2, 3, 0);
    layout->addWidget(HemiBtn1, 3, 1);
    setTabOrder(edt_mm1, edt_mm2);
    setTabOrder(edt_mm2, HemiBtn2);
    setTabOrder(HemiBtn2, HemiBtn1);
    connect(HemiBtn2, &QPushButton::clicked, this, &Tlogin_mmxg0::HemiBtn2Click);
    connect(HemiBtn1, &QPushButton::clicked, this, &Tlogin_mmxg0::HemiBtn1Click);
}

void Tlogin_mmxg0::setupPicture()
{
    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    const QString picture = fromGbk(programFolder()) + QStringLiteral("OEMLogin.bmp");
    if (QFile::exists(picture)) {
        QPixmap pixmap;
        if (pixmap.load(picture)) // a picture that cannot be loaded is left out
            Image3->setPixmap(pixmap);
    }
}

void Tlogin_mmxg0::setupEntries()
{
    edt_mm1 = new QLineEdit(this);
    edt_mm2 = new QLineEdit(this);
    edt_mm1->setObjectName(QStringLiteral("edt_mm1"));
    edt_mm2->setObjectName(QStringLiteral("edt_mm2"));
    for (QLineEdit* entry : {edt_mm1, edt_mm2}) {
        entry->setEchoMode(QLineEdit::Password);
        entry->setMaxLength(kPasswordLength);
        entry->installEventFilter(this);
    }
}

void Tlogin_mmxg0::setupButtons()
{
    HemiBtn2 = new QPushButton(QStringLiteral("确定"), this);
    HemiBtn2->setObjectName(QStringLiteral("HemiBtn2"));
    HemiBtn1 = new QPushButton(QStringLiteral("退出"), this);
    HemiBtn1->setObjectName(QStringLiteral("HemiBtn1"));
    for (QPushButton* button : {HemiBtn2, HemiBtn1}) {
        button->setAutoDefault(false);
        button->installEventFilter(this);
    }
}

Tlogin_mmxg0::~Tlogin_mmxg0() = default;

void Tlogin_mmxg0::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A connection that cannot be made now is tried again by the save, whose
    // failure the operator is told.
    ado.open();
}

bool Tlogin_mmxg0::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
        if (watched == edt_mm2)
            HemiBtn2Click();
        else
            focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tlogin_mmxg0::message(const char* utf8Text)
{
    m_boxes.show({MessageBoxIcon::Information, kApplicationTitle, gbk(utf8Text)});
}

void Tlogin_mmxg0::HemiBtn2Click()
{
    const std::string first = toGbk(edt_mm1->text());
    if (!db::PasswordEntriesAgree(first, toGbk(edt_mm2->text()))) {
        message("两次输入密码不一致，请重新输入!");
        return;
    }
    if (!db::ChangeEmployeePassword(ado, m_operatorNo, first).ok()) {
        message("保存失败!");
        return;
    }
    message("密码修改成功!");
    accept();
}

void Tlogin_mmxg0::HemiBtn1Click() { reject(); }

} // namespace tavrin::gui
