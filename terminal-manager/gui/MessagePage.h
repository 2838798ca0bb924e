#pragma once

// The message page tsFsxx: the tree of every terminal number Tv_Send with its tick
// count and "全  选", the receivers lbJsr (the ticked terminals), the text mSend,
// the send button sbSend and the two mailbox buttons. Sending stores one mailbox
// row per receiver and tells the receivers' station computers (SendShortMessages).
// The main form removes the page at set-up. Main thread only.

#include "terminal-manager/mail/ShortMessages.h"

#include <QWidget>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavrin {
class MessageDatabase;
class TerminalTable;
enum class MailboxTag;
} // namespace tavrin

namespace tavrin::gui {

class MessageBoxService;
class TerminalTree;

class TMessagePage final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        TerminalTable& table;
        MessageBoxService& boxes;
        // The terminal manager's database; without one nothing is sent and the
        // mailboxes stay closed.
        MessageDatabase* database = nullptr;
        StationNotifier notify;
    };

    explicit TMessagePage(Services services, QWidget* parent = nullptr);

    // Coming into view: the tree, the first time only.
    bool treeEmpty() const;
    void BuildTerminalTree();
    void Tv_SendClick();
    void CheckBox2Click();
    void sbSendClick();
    void BitBtn3Click();
    void bbtnSjxClick();

    // The receivers as lbJsr lists them (GBK).
    std::vector<std::string> receivers() const;

private:
    void setupControls();
    void setupLayout();
    void showTicked();
    void openMailbox(MailboxTag tag);

    Services m_services;
    TerminalTree* Tv_Send = nullptr;
    QLabel* Label9 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QListWidget* lbJsr = nullptr;
    QLineEdit* mSend = nullptr;
    QPushButton* sbSend = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QPushButton* bbtnSjx = nullptr;
};

} // namespace tavrin::gui
