#pragma once

// A page's terminal tree (Tv_Test, Tv_Down): read-only, a root "无线点菜机" and one
// node per terminal whose image is its tick (0 not ticked, 1 ticked). A mouse press
// on a terminal node toggles its tick; then ticksChanged() tells the page to show
// the new count.

#include <QTreeWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

#include <string>
#include <vector>

#include "terminal-manager/app/PageRules.h"

namespace tavrin {
class TerminalTable;
}

namespace tavrin::gui {

enum class TreeExpansion { Expanded, Collapsed };

class TerminalTree final : public QTreeWidget {
    Q_OBJECT
public:
    // The tree of the terminals in table.
    explicit TerminalTree(TerminalTable& table, QWidget* parent = nullptr);

    // Root and one unticked node per number.
    void build(const std::vector<std::string>& numbers, TreeExpansion expansion = TreeExpansion::Expanded);
    // The page's tree for the port chosen in portList, filling the list first when it
    // is empty. Nothing happens while the port table or the list is empty.
    void buildForPort(QComboBox& portList);
    bool isEmptyTree() const { return topLevelItemCount() == 0; }
    std::vector<TickNode> nodes() const;
    void tickAll(bool ticked);
    // The image index of a terminal node (its tick).
    static int imageIndex(const QTreeWidgetItem& item);

signals:
    void ticksChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setTick(QTreeWidgetItem& item, int image);

    TerminalTable& m_table;
};

// A page's group "无线点菜机": the tree, the count of ticked terminals ("共：" count
// "个") with the select-all box beside it, and under them the port list when the
// page has one.
QGroupBox* terminalGroup(QWidget* page, TerminalTree* tree, QLabel* count, QCheckBox* all, QComboBox* ports = nullptr);

} // namespace tavrin::gui
