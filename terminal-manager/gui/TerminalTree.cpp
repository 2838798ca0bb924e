#include "terminal-manager/gui/TerminalTree.h"

#include "terminal-manager/gui/GbkText.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <array>

namespace tavrin::gui {
namespace {

constexpr int kImageRole = Qt::UserRole + 1;

// The two images of the tree: an empty box and a ticked one.
const QIcon& tickImage(int index)
{
    static const std::array<QIcon, 2> images = [] {
        std::array<QIcon, 2> made;
        for (int i = 0; i < 2; ++i) {
            QPixmap pixmap(14, 14);
            pixmap.fill(Qt::white);
            QPainter painter(&pixmap);
            painter.drawRect(1, 1, 11, 11);
            if (i == 1) {
                painter.setPen(QPen(Qt::darkGreen, 2));
                painter.drawLine(3, 7, 6, 10);
                painter.drawLine(6, 10, 11, 3);
            }
            made[i] = QIcon(pixmap);
        }
        return made;
    }();
    return images[static_cast<std::size_t>(index)];
}

} // namespace

TerminalTree::TerminalTree(TerminalTable& table, QWidget* parent)
    : QTreeWidget(parent)
    , m_table(table)
{
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TerminalTree::build(const std::vector<std::string>& numbers, TreeExpansion expansion)
{
    clear();
    auto* root = new QTreeWidgetItem(this, QStringList(QString::fromUtf8("无线点菜机")));
    for (const std::string& number : numbers) {
        auto* node = new QTreeWidgetItem(root, QStringList(fromGbk(number)));
        setTick(*node, 0);
    }
    if (expansion == TreeExpansion::Expanded)
        expandAll();
}

void TerminalTree::buildForPort(QComboBox& portList)
{
    std::vector<std::string> names = m_table.PortNames();
    if (names.empty())
        return;
    if (portList.count() == 0) {
        for (const std::string& choice : PortChoices(names))
            portList.addItem(fromGbk(choice));
        if (portList.count() > 0)
            portList.setCurrentIndex(0);
    }
    if (portList.count() > 0)
        build(m_table.TerminalNumbersOfPort(toGbk(portList.currentText())));
}

std::vector<TickNode> TerminalTree::nodes() const
{
    std::vector<TickNode> result;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = topLevelItem(i);
        for (int j = 0; j < root->childCount(); ++j)
            result.push_back({toGbk(root->child(j)->text(0)), imageIndex(*root->child(j)) == 1});
    }
    return result;
}

void TerminalTree::tickAll(bool ticked)
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        for (int j = 0; j < topLevelItem(i)->childCount(); ++j)
            setTick(*topLevelItem(i)->child(j), ticked ? 1 : 0);
    viewport()->update();
}

int TerminalTree::imageIndex(const QTreeWidgetItem& item) { return item.data(0, kImageRole).toInt(); }

void TerminalTree::setTick(QTreeWidgetItem& item, int image)
{
    item.setData(0, kImageRole, image);
    item.setIcon(0, tickImage(image));
}

void TerminalTree::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item && item->parent()) {
        setTick(*item, 1 - imageIndex(*item));
        viewport()->update();
    }
    emit ticksChanged();
}

QGroupBox* terminalGroup(QWidget* page, TerminalTree* tree, QLabel* count, QCheckBox* all, QComboBox* ports)
{
    auto* terminals = new QGroupBox(QString::fromUtf8("无线点菜机"), page);
    auto* layout = new QVBoxLayout(terminals);
    layout->addWidget(tree, 1);
    auto* counted = new QHBoxLayout;
    counted->addWidget(new QLabel(QString::fromUtf8("共："), terminals));
    counted->addWidget(count);
    counted->addWidget(new QLabel(QString::fromUtf8("个"), terminals));
    counted->addStretch(1);
    counted->addWidget(all);
    layout->addLayout(counted);
    if (ports)
        layout->addWidget(ports);
    return terminals;
}

} // namespace tavrin::gui
