#pragma once

// The password-change dialog "修改密码", opened by the log-in dialog after a
// passed direct password check: two password entries that must agree without
// regard to the case of ASCII letters; the first is stored, hashed, for the
// employee who passed the check (operatorNo, 工号), in a transaction on the dialog's
// own connection to mocy (`ado`, the same login and password as every other
// connection of tavrin). See terminal-manager/db/Employees.h for how case counts.
// Main thread only.

#include "terminal-manager/db/Database.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin::gui {

class MessageBoxService;

class Tlogin_mmxg0 : public QDialog {
    Q_OBJECT
public:
    Tlogin_mmxg0(
        MessageBoxService& boxes, db::DatabaseSettings settings, std::string operatorNo, QWidget* parent = nullptr);
    ~Tlogin_mmxg0() override;

    // "确定": compare the entries, store the first.
    void HemiBtn2Click();
    // "退出": close without a change.
    void HemiBtn1Click();

    // The dialog's own connection, for tests.
    db::Database& connection() { return ado; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupPicture();
    void setupEntries();
    void setupButtons();
    void message(const char* utf8Text);

    MessageBoxService& m_boxes;
    std::string m_operatorNo;
    db::Database ado;
    QLabel* Image3 = nullptr;
    QLineEdit* edt_mm1 = nullptr;
    QLineEdit* edt_mm2 = nullptr;
    QPushButton* HemiBtn2 = nullptr;
    QPushButton* HemiBtn1 = nullptr;
};

} // namespace tavrin::gui
