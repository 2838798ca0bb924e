#pragma once

// The settings page tsCssz: the auto-start box, the idle time, the print options
// with the two checkout boxes kept opposite, the captain's and help terminal
// numbers, "设置打印机", and the station grid DG_JZ and terminal grid DG_Dcj with
// their menu PopupMenu1 over tavrin's own database. Leaving the group of options
// (GroupBox20) writes them into the settings file and reads the file again; the
// grids keep their changes until "保存(&B)". The rules live in SettingsGrids and
// SettingsPageRules; this class draws them and shows their notices. Main thread only.

#include "terminal-manager/app/TerminalSettings.h"
#include "terminal-manager/settings/SettingsGrids.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace tavrin::gui {

class MessageBoxService;

class TSettingsPage final : public QWidget {
    Q_OBJECT
public:
    using Categories = SettingsGrids::Categories;

    struct Services {
        MessageBoxService& boxes;
        // The values in memory, which leaving the options group writes and reads again.
        TerminalSettings& settings;
        std::string settingsPath;
        // The form's connection, queries and update statements the grids work on;
        // the grids stay empty without them.
        std::optional<SettingsGrids::Components> grids;
        std::string computerName;
        // Told after the settings were read again, so that the form applies them.
        std::function<void()> settingsReloaded;
        // ckAutoRun ticked (true) or unticked; by default the log-on start entry.
        std::function<void(bool)> autoRun;
        // The installed printers; by default GetPrinterNames.
        std::function<std::vector<std::string>()> printerNames;
        // The printer dialog, modal, with the printers and the table categories.
        std::function<void(const std::vector<std::string>&, const Categories&)> printerDialog;
    };

    explicit TSettingsPage(Services services, QWidget* parent = nullptr);
    ~TSettingsPage() override;

    // The page comes into view: grids read afresh, options shown from the values.
    void PControlChange();
    // Another page comes into view: the database connection closes.
    void PageLeft();

    void ckAutoRunClick();
    void Chk_CheckOutClick();
    void ChK_CXXFZDClick();
    void Edt_lbExit(QLineEdit* field);
    void GroupBox20Exit();
    void SpeedButton4Click();
    void pmAddClick();
    void pmDelClick();
    void B1Click();

    GridTarget menuTarget() const { return m_target; }
    const SettingsGrids* grids() const { return m_grids.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupOptions();
    void setupPrintOptions();
    void setupTerminalFields();
    void setupGrids();
    void setupMenu();
    void setupLayout();
    void layOutGroupBox20();
    QGroupBox* setupMessageGroup();
    QTableWidget* makeGrid(const char* name, const std::vector<std::pair<const char*, int>>& columns);
    void showBoxes(const CheckoutBoxes& boxes);
    CheckoutBoxes boxesShown() const;
    void drawGrid(GridTarget target);
    void drawRow(GridTarget target, int row);
    void cellEdited(GridTarget target, int row, int column);
    void rowLeft(GridTarget target, int previousRow);
    void commitEdit(QTableWidget* grid);
    QTableWidget* gridOf(GridTarget target) const;
    void notice(const std::string& caption, const std::string& text);
    void focusChanged(QWidget* old, QWidget* now);

    Services m_services;
    std::unique_ptr<SettingsGrids> m_grids;
    GridTarget m_target = GridTarget::Stations;
    bool m_drawing = false; // cells written from the rows, not edited
    bool m_committing = false; // an edit in progress posted before a menu command
    QMetaObject::Connection m_focusWatch;

    QCheckBox* ckAutoRun = nullptr;
    QGroupBox* GroupBox20 = nullptr;
    QLineEdit* Edt_OverTime = nullptr;
    QCheckBox* Chk_Dcqd = nullptr;
    QCheckBox* Chk_TCd = nullptr;
    QCheckBox* Chk_HTD = nullptr;
    QCheckBox* Chk_BTD = nullptr;
    QCheckBox* Chk_JZD = nullptr;
    QCheckBox* ChK_XFQD = nullptr;
    QCheckBox* Chk_CheckOut = nullptr;
    QCheckBox* ChK_CXXFZD = nullptr;
    QLabel* m_checkoutLabel = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QLineEdit* Edt_lb = nullptr;
    QLineEdit* Edt_Qz = nullptr;
    QTableWidget* DG_JZ = nullptr;
    QTableWidget* DG_Dcj = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* pmAdd = nullptr;
    QAction* pmDel = nullptr;
    QAction* B1 = nullptr;
};

} // namespace tavrin::gui
