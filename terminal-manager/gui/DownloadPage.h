#pragma once

// The menu-data download page tsUnload: the category boxes "下传内容", the terminal
// tree of one port with its tick count and "全选", the status grid sgSendCpSys
// with one row a terminal, and the start/stop button bbtnXc. Starting hands the
// ticked terminals, the categories and the port to the polling thread (download
// mode); stopping only clears DownloadRunning, and the thread hands the idle button
// back when the download has ended. The grid shows the download's state texts and
// colours a dropped-out terminal's state red. Main thread only.

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tavrin {
class TerminalTable;
}

namespace tavrin::gui {

class MessageBoxService;
class StatusGridWidget;
class TerminalTree;

class TDownloadPage final : public QWidget {
    Q_OBJECT
public:
    TDownloadPage(TerminalTable& table, MessageBoxService& boxes, QWidget* parent = nullptr);

    bool treeEmpty() const;
    void BuildTerminalTree();
    void FillStatusGrid();
    void Com_DownChange();
    void cbXcClick();
    void bbtnXcClick();
    // The end of a download, from the polling thread.
    void ResetDownloadButton();
    void WriteDownloadState(int terminal, const std::string& text);
    void RepaintGrid();

    StatusGridWidget& grid() { return *sgSendCpSys; }

private:
    void setupCategories();
    void setupControls();
    void setupLayout();
    void showCount();
    void notice(const char* text);
    // The checks passed: the grid emptied, the button turned to stop, the thread told.
    void startDownload();
    std::vector<int> tickedTags() const;

    TerminalTable& m_table;
    MessageBoxService& m_boxes;
    std::vector<QCheckBox*> m_categories;
    TerminalTree* Tv_Down = nullptr;
    QLabel* lblCp = nullptr;
    QCheckBox* cbXc = nullptr;
    QComboBox* Com_Down = nullptr;
    StatusGridWidget* sgSendCpSys = nullptr;
    QPushButton* bbtnXc = nullptr;
};

} // namespace tavrin::gui
