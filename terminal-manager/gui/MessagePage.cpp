#include "terminal-manager/gui/MessagePage.h"

#include "terminal-manager/app/PageRules.h"
#include "terminal-manager/gui/GbkText.h"
#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/gui/TRecEmailFrm.h"
#include "terminal-manager/gui/TavrinApplication.h"
#include "terminal-manager/gui/TerminalTree.h"
#include "terminal-manager/mail/MessageDatabase.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace tavrin::gui {
namespace {

constexpr int kMessageTextLength = 38;

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

TMessagePage::TMessagePage(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("tsFsxx"));
    setupControls();
    setupLayout();
}

void TMessagePage::setupControls()
{
    Tv_Send = new TerminalTree(m_services.table, this);
    Tv_Send->setObjectName(QStringLiteral("Tv_Send"));
    Label9 = new QLabel(QStringLiteral("0"), this);
    Label9->setObjectName(QStringLiteral("Label9"));
    CheckBox2 = new QCheckBox(u("全  选"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    lbJsr = new QListWidget(this);
    lbJsr->setObjectName(QStringLiteral("lbJsr"));
    mSend = new QLineEdit(this);
    mSend->setObjectName(QStringLiteral("mSend"));
    mSend->setMaxLength(kMessageTextLength);
    sbSend = new QPushButton(u("发送"), this);
    sbSend->setObjectName(QStringLiteral("sbSend"));
    BitBtn3 = new QPushButton(u("发件箱(&T)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    bbtnSjx = new QPushButton(u("收件箱(&R)"), this);
    bbtnSjx->setObjectName(QStringLiteral("bbtnSjx"));

    connect(Tv_Send, &TerminalTree::ticksChanged, this, [this] { Tv_SendClick(); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    connect(sbSend, &QPushButton::clicked, this, [this] { sbSendClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(bbtnSjx, &QPushButton::clicked, this, [this] { bbtnSjxClick(); });
}

void TMessagePage::setupLayout()
{
    QGroupBox* terminals = terminalGroup(this, Tv_Send, Label9, CheckBox2);

    auto* sending = new QGroupBox(u("信息发送"), this);
    auto* sendLayout = new QVBoxLayout(sending);
    sendLayout->addWidget(new QLabel(u("接收人："), sending));
    sendLayout->addWidget(lbJsr, 1);
    sendLayout->addWidget(new QLabel(u("发送内容："), sending));
    sendLayout->addWidget(mSend);
    sendLayout->addWidget(sbSend, 0, Qt::AlignRight);

    auto* mailbox = new QGroupBox(u("邮箱"), this);
    auto* mailLayout = new QHBoxLayout(mailbox);
    mailLayout->addWidget(BitBtn3);
    mailLayout->addWidget(bbtnSjx);

    auto* right = new QVBoxLayout;
    right->addWidget(sending, 1);
    right->addWidget(mailbox);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(terminals, 1);
    layout->addLayout(right, 2);
}

bool TMessagePage::treeEmpty() const { return Tv_Send->isEmptyTree(); }

void TMessagePage::BuildTerminalTree()
{
    Tv_Send->build(AllTerminalNumbers(m_services.table), TreeExpansion::Collapsed);
}

void TMessagePage::Tv_SendClick() { showTicked(); }

void TMessagePage::CheckBox2Click()
{
    Tv_Send->tickAll(CheckBox2->isChecked());
    // Refilled as a click does: the receivers are always the ticked terminals.
    showTicked();
}

void TMessagePage::showTicked()
{
    const std::vector<TickNode> nodes = Tv_Send->nodes();
    Label9->setText(QString::number(CountTickedTerminals(nodes)));
    lbJsr->clear();
    for (const std::string& text : TickedTexts(nodes))
        lbJsr->addItem(fromGbk(text));
}

std::vector<std::string> TMessagePage::receivers() const
{
    std::vector<std::string> texts;
    for (int i = 0; i < lbJsr->count(); ++i)
        texts.push_back(toGbk(lbJsr->item(i)->text()));
    return texts;
}

void TMessagePage::sbSendClick()
{
    if (!m_services.database)
        return;
    // A connection that cannot be made goes on to the application-wide handler.
    SendOutcome outcome = SendOutcome::NothingToSend;
    try {
        outcome = SendShortMessages(receivers(), toGbk(mSend->text()), *m_services.database, m_services.notify);
    } catch (...) {
        TavrinApplication::reportException(std::current_exception());
        return;
    }
    if (outcome == SendOutcome::Stored)
        mSend->clear();
    else if (outcome == SendOutcome::Failed)
        m_services.boxes.show({MessageBoxIcon::Information, gbk("系统提示"), gbk("发送失败!")});
}

void TMessagePage::BitBtn3Click() { openMailbox(MailboxTag::Outbox); }

void TMessagePage::bbtnSjxClick() { openMailbox(MailboxTag::Inbox); }

void TMessagePage::openMailbox(MailboxTag tag)
{
    if (!m_services.database)
        return;
    TRecEmailFrm mailbox(tag, *m_services.database, m_services.boxes);
    mailbox.exec();
}

} // namespace tavrin::gui
