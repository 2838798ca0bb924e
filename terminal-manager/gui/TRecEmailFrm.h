#pragma once

// The mailbox: the short messages stored in tavrin's database whose 是否已发送 is
// the form's tag (0 the outbox, 1 the inbox), with "删除" for the current row,
// "全部删除" for the whole mailbox after a question, and "返回". A deletion that
// fails leaves the list as it was, without a message. Shown modally by the message
// page and dropped when it closes. Main thread only.

#include "terminal-manager/mail/MessageDatabase.h"

#include <QDialog>

#include <vector>

class QPushButton;
class QTableWidget;

namespace tavrin::gui {

class MessageBoxService;

class TRecEmailFrm final : public QDialog {
    Q_OBJECT
public:
    TRecEmailFrm(MailboxTag tag, MessageDatabase& database, MessageBoxService& boxes, QWidget* parent = nullptr);

    void bOkClick();
    void fcShapeBtn2Click();
    void fcShapeBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupControls();
    void setupLayout();
    void reload();

    MailboxTag m_tag;
    MessageDatabase& m_database;
    MessageBoxService& m_boxes;
    std::vector<MailboxRow> m_rows;
    QTableWidget* DBGridEh1 = nullptr;
    QPushButton* bOk = nullptr;
    QPushButton* fcShapeBtn2 = nullptr;
    QPushButton* fcShapeBtn1 = nullptr;
};

} // namespace tavrin::gui
