#include "terminal-manager/gui/TRecEmailFrm.h"

#include "terminal-manager/gui/GbkText.h"
#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/mail/MessageDatabase.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tavrin::gui {
namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

enum Column { NumberColumn, SenderColumn, ReceiverColumn, TextColumn, ColumnCount };

} // namespace

TRecEmailFrm::TRecEmailFrm(MailboxTag tag, MessageDatabase& database, MessageBoxService& boxes, QWidget* parent)
    : QDialog(parent)
    , m_tag(tag)
    , m_database(database)
    , m_boxes(boxes)
{
    setObjectName(QStringLiteral("TRecEmailFrm"));
    setProperty("tag", static_cast<int>(tag));
    setWindowTitle(tag == MailboxTag::Outbox ? u("发件箱列表") : u("收件箱列表"));
    setupControls();
}

void TRecEmailFrm::setupControls()
{
    DBGridEh1 = new QTableWidget(0, ColumnCount, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setHorizontalHeaderLabels({u("编号"), u("发送机编号"), u("接收机编号"), u("发送内容")});
    DBGridEh1->setColumnHidden(NumberColumn, true);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    DBGridEh1->verticalHeader()->hide();
    bOk = new QPushButton(u("删除"), this);
    bOk->setObjectName(QStringLiteral("bOk"));
    fcShapeBtn2 = new QPushButton(u("全部删除"), this);
    fcShapeBtn2->setObjectName(QStringLiteral("fcShapeBtn2"));
    fcShapeBtn1 = new QPushButton(u("返回"), this);
    fcShapeBtn1->setObjectName(QStringLiteral("fcShapeBtn1"));
    for (QPushButton* button : {bOk, fcShapeBtn2, fcShapeBtn1})
        button->setAutoDefault(false);
    setupLayout();
    connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
    connect(fcShapeBtn2, &QPushButton::clicked, this, [this] { fcShapeBtn2Click(); });
    connect(fcShapeBtn1, &QPushButton::clicked, this, [this] { fcShapeBtn1Click(); });
}

void TRecEmailFrm::setupLayout()
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bOk);
    buttons->addWidget(fcShapeBtn2);
    buttons->addWidget(fcShapeBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttons);
    resize(520, 360);
}

void TRecEmailFrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    reload();
}

void TRecEmailFrm::reload()
{
    m_rows = m_database.MailboxRows(m_tag);
    DBGridEh1->setUpdatesEnabled(false);
    DBGridEh1->setRowCount(static_cast<int>(m_rows.size()));
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        const MailboxRow& record = m_rows[static_cast<std::size_t>(row)];
        const std::string* cells[] = {&record.number, &record.sender, &record.receiver, &record.text};
        for (int column = 0; column < ColumnCount; ++column)
            DBGridEh1->setItem(row, column, new QTableWidgetItem(fromGbk(*cells[column])));
    }
    // A data grid always stands on a record while it has rows.
    if (!m_rows.empty())
        DBGridEh1->setCurrentCell(0, SenderColumn);
    DBGridEh1->setUpdatesEnabled(true);
}

void TRecEmailFrm::bOkClick()
{
    const int row = DBGridEh1->currentRow();
    if (m_rows.empty() || row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    if (m_database.DeleteMailboxRow(m_rows[static_cast<std::size_t>(row)].number))
        reload();
}

void TRecEmailFrm::fcShapeBtn2Click()
{
    if (m_rows.empty())
        return;
    MessageBoxRequest question{MessageBoxIcon::Information, gbk("提示"), gbk("确实要全部删除吗?")};
    question.buttons = MessageBoxButtons::YesNo;
    if (m_boxes.show(question) != MessageBoxButton::Yes)
        return;
    if (m_database.DeleteMailbox(m_tag))
        reload();
}

void TRecEmailFrm::fcShapeBtn1Click() { reject(); }

} // namespace tavrin::gui
