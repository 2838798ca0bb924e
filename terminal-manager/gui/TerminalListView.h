#pragma once

// The monitor page's list of terminals (`ListView`): one row per terminal of the
// chosen port with its number, its waiter and "开机"/"关机", the row's icon showing
// the terminal's state. It offers the four view styles of the list: large icons,
// small icons, a list, and the report with its three columns.

#include <QWidget>

#include <string>

class QListView;
class QStackedLayout;
class QStandardItemModel;
class QTreeView;

namespace tavrin::gui {

enum class ListViewStyle { LargeIcon, SmallIcon, List, Report };

class TerminalListView final : public QWidget {
    Q_OBJECT
public:
    explicit TerminalListView(QWidget* parent = nullptr);

    // Three columns with widths and captions (UTF-8 captions).
    void setColumns();
    void clearRows();
    // number: the terminal number text (GBK); the row starts as off, no waiter.
    void addRow(const std::string& number);
    // loginState '1' shows the terminal on; waiter: GBK.
    void setRowState(int row, char loginState, const std::string& waiter);
    int rowCount() const;
    // The row's column text (0 number, 1 waiter, 2 state), UTF-8.
    QString rowText(int row, int column) const;
    // The row's icon index: 0 off, 1 on.
    int rowIcon(int row) const;

    void setViewStyle(ListViewStyle style);
    ListViewStyle viewStyle() const { return m_style; }

private:
    QStandardItemModel* m_model;
    QListView* m_icons;
    QTreeView* m_report;
    QStackedLayout* m_stack;
    ListViewStyle m_style = ListViewStyle::LargeIcon;
};

} // namespace tavrin::gui
