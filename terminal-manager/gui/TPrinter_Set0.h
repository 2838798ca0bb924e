#pragma once

// The printer dialog: one row a table category (ListView1: 编号, 名称) and the
// installed printers (Rg_Prn); selecting a row shows its printer, clicking a
// printer chooses it for the selected row, "保存" writes every row's printer key to
// the settings file and "返回" closes without writing. The choices (PrinterChoice)
// live from showing to closing. A settings file that cannot be read or written
// goes on to the application-wide handler. Main thread only.

#include "terminal-manager/app/PrinterChoices.h"

#include <QDialog>

#include <string>
#include <vector>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QTreeWidget;

namespace tavrin::gui {

class MessageBoxService;

class TPrinter_Set0 final : public QDialog {
    Q_OBJECT
public:
    explicit TPrinter_Set0(std::string settingsPath, QWidget* parent = nullptr);

    // What the opener fills in before showing: printers (GBK), the category rows,
    // the printer kind text (GBK) that the keys and the caption carry.
    void setPrinters(const std::vector<std::string>& printers);
    void setCategories(const std::vector<PrinterCategory>& categories);
    void setKind(std::string kind) { m_kind = std::move(kind); }
    QTreeWidget& categoryList() { return *ListView1; }

    void FormShow();
    void ListView1Change();
    void Rg_PrnClick(int printer);
    void bOkClick();
    void fcShapeBtn1Click();

    const std::vector<int>& PrinterChoice() const { return m_choices; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void setupControls();
    void setupLayout();
    int selectedRow() const;

    std::string m_settingsPath;
    std::string m_kind;
    std::vector<std::string> m_printers;
    std::vector<PrinterCategory> m_categories;
    std::vector<int> m_choices;
    bool m_ready = false;
    QTreeWidget* ListView1 = nullptr;
    QGroupBox* Rg_Prn = nullptr;
    QButtonGroup* m_printerButtons = nullptr;
    QPushButton* bOk = nullptr;
    QPushButton* fcShapeBtn1 = nullptr;
};

// The table categories for the dialog's rows: number and name of every 台类别 row
// (All台类别) over the main connection; empty when they cannot be read.
std::vector<PrinterCategory> TableCategories();

// "设置打印机": with no printer installed the message "你的计算机没有安装打印机,不能设置!"
// ("提示"); otherwise the dialog over the printers and the categories, with an
// empty kind, shown modally. Texts are GBK.
void ShowPrinterDialog(MessageBoxService& boxes, const std::vector<std::string>& printers,
    const std::vector<PrinterCategory>& categories, const std::string& settingsPath, QWidget* parent = nullptr);
// The same over the installed printers and the table categories.
void ShowPrinterDialog(MessageBoxService& boxes, const std::string& settingsPath, QWidget* parent = nullptr);

} // namespace tavrin::gui
