#include "terminal-manager/gui/TerminalListView.h"

#include "terminal-manager/gui/GbkText.h"

#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTreeView>

namespace tavrin::gui {
namespace {

constexpr int kIconRole = Qt::UserRole + 1;

// The two state icons of the list (30 x 30): 0 off, 1 on.
QIcon stateIcon(int index)
{
    static const QIcon icons[2] = {
        [] {
            QPixmap p(30, 30);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0x90, 0x90, 0x90));
            painter.drawRoundedRect(4, 2, 22, 26, 4, 4);
            return QIcon(p);
        }(),
        [] {
            QPixmap p(30, 30);
            p.fill(Qt::transparent);
            QPainter painter(&p);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0x2e, 0xa0, 0x43));
            painter.drawRoundedRect(4, 2, 22, 26, 4, 4);
            return QIcon(p);
        }(),
    };
    return icons[index == 1 ? 1 : 0];
}

} // namespace

TerminalListView::TerminalListView(QWidget* parent)
    : QWidget(parent)
    , m_model(new QStandardItemModel(0, 3, this))
    , m_icons(new QListView(this))
    , m_report(new QTreeView(this))
    , m_stack(new QStackedLayout(this))
{
    m_icons->setModel(m_model);
    m_icons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_icons->setResizeMode(QListView::Adjust);
    m_report->setModel(m_model);
    m_report->setRootIsDecorated(false);
    m_report->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_stack->addWidget(m_icons);
    m_stack->addWidget(m_report);
    setToolTip(QString::fromUtf8("单击右键选择——查看方式或串口"));
    setViewStyle(ListViewStyle::LargeIcon);
}

void TerminalListView::setColumns()
{
    m_model->setHorizontalHeaderLabels(
        {QString::fromUtf8("点菜机号"), QString::fromUtf8("服务员"), QString::fromUtf8("状态")});
    m_model->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_report->setColumnWidth(0, 100);
    m_report->setColumnWidth(1, 242);
    m_report->setColumnWidth(2, 50);
}

void TerminalListView::clearRows() { m_model->removeRows(0, m_model->rowCount()); }

void TerminalListView::addRow(const std::string& number)
{
    auto* caption = new QStandardItem(stateIcon(0), fromGbk(number));
    caption->setData(0, kIconRole);
    m_model->appendRow({caption, new QStandardItem(QString()), new QStandardItem(QString::fromUtf8("关机"))});
}

void TerminalListView::setRowState(int row, char loginState, const std::string& waiter)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    int icon = loginState == '1' ? 1 : 0;
    QStandardItem* caption = m_model->item(row, 0);
    QString name = fromGbk(waiter);
    // An unchanged row is left alone: every change makes the views lay out again.
    if (caption->data(kIconRole).toInt() == icon && m_model->item(row, 1)->text() == name)
        return;
    caption->setIcon(stateIcon(icon));
    caption->setData(icon, kIconRole);
    m_model->item(row, 1)->setText(name);
    m_model->item(row, 2)->setText(QString::fromUtf8(icon == 1 ? "开机" : "关机"));
}

int TerminalListView::rowCount() const { return m_model->rowCount(); }

QString TerminalListView::rowText(int row, int column) const
{
    QStandardItem* item = m_model->item(row, column);
    return item ? item->text() : QString();
}

int TerminalListView::rowIcon(int row) const
{
    QStandardItem* item = m_model->item(row, 0);
    return item ? item->data(kIconRole).toInt() : 0;
}

void TerminalListView::setViewStyle(ListViewStyle style)
{
    m_style = style;
    switch (style) {
    case ListViewStyle::LargeIcon:
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setIconSize(QSize(30, 30));
        m_icons->setGridSize(QSize(80, 60));
        m_stack->setCurrentWidget(m_icons);
        break;
    case ListViewStyle::SmallIcon:
        m_icons->setViewMode(QListView::IconMode);
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setGridSize(QSize(80, 24));
        m_stack->setCurrentWidget(m_icons);
        break;
    case ListViewStyle::List:
        m_icons->setViewMode(QListView::ListMode);
        m_icons->setIconSize(QSize(16, 16));
        m_icons->setGridSize(QSize());
        m_stack->setCurrentWidget(m_icons);
        break;
    case ListViewStyle::Report:
        m_report->setIconSize(QSize(16, 16));
        m_stack->setCurrentWidget(m_report);
        break;
    }
}

} // namespace tavrin::gui
