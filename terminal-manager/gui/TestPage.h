#pragma once

// The link-test page tsCs: the terminal tree of one port with its tick count and
// "全选", the wait-time field, the start/stop button sbStartTest, the statistics
// grid sgCs and the buttons that clear the counts and save them as a test record.
// Starting hands the ticked terminals and the port to the polling thread (test
// mode), stopping takes it back to polling. Main thread only.

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {
class TerminalTable;
}

namespace tavrin::gui {

class MessageBoxService;
class PollingControl;
class StatusGridWidget;
class TerminalTree;

class TTestPage final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        TerminalTable& table;
        MessageBoxService& boxes;
        // The polling thread, when there is one.
        std::function<PollingControl*()> polling;
        // Applies Edt_time as on losing the focus.
        std::function<void()> applyWaitTime;
    };

    TTestPage(Services services, QWidget* parent = nullptr);

    // Entering the page: tree, grid and the wait time, the first time only.
    bool treeEmpty() const;
    void BuildTerminalTree();
    void FillStatusGrid();
    void Com_TestChange();
    void CheckBox1Click();
    void sbStartTestClick();
    void Sb_clearClick();
    void Sb_SaveClick();

    StatusGridWidget& grid() { return *sgCs; }
    QLineEdit& waitField() { return *Edt_time; }

signals:
    // Edt_time lost the focus.
    void waitTimeLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupControls();
    void setupTerminalChoice();
    void setupButtons();
    void setupGrid();
    void setupLayout();
    void stopTest();
    // False when no terminal is ticked: the test does not start.
    bool startTest();
    void showCount();
    void setPicture(const char* resource);
    void notice(const char* caption, const char* text);

    Services m_services;
    TerminalTree* Tv_Test = nullptr;
    QLabel* Label4 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QComboBox* Com_Test = nullptr;
    QPushButton* Sb_clear = nullptr;
    QPushButton* Sb_Save = nullptr;
    QLineEdit* Edt_time = nullptr;
    QPushButton* sbStartTest = nullptr;
    StatusGridWidget* sgCs = nullptr;
};

} // namespace tavrin::gui
