#include "terminal-manager/gui/TPrinter_Set0.h"

#include "terminal-manager/app/DesktopHelpers.h"
#include "terminal-manager/db/QueryFunctions.h"
#include "terminal-manager/db/SqlByName.h"
#include "terminal-manager/gui/GbkText.h"
#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/gui/TavrinApplication.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace tavrin::gui {
namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

TPrinter_Set0::TPrinter_Set0(std::string settingsPath, QWidget* parent)
    : QDialog(parent)
    , m_settingsPath(std::move(settingsPath))
{
    setObjectName(QStringLiteral("TPrinter_Set0"));
    setupControls();
}

void TPrinter_Set0::setupControls()
{
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({u("编号"), u("名称")});
    ListView1->setRootIsDecorated(false);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Rg_Prn = new QGroupBox(u("请根据部门类别选择打印机"), this);
    Rg_Prn->setObjectName(QStringLiteral("Rg_Prn"));
    new QVBoxLayout(Rg_Prn);
    m_printerButtons = new QButtonGroup(this);
    bOk = new QPushButton(u("保存"), this);
    bOk->setObjectName(QStringLiteral("bOk"));
    fcShapeBtn1 = new QPushButton(u("返回"), this);
    fcShapeBtn1->setObjectName(QStringLiteral("fcShapeBtn1"));
    for (QPushButton* button : {bOk, fcShapeBtn1})
        button->setAutoDefault(false);
    setupLayout();
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this] { ListView1Change(); });
    connect(m_printerButtons, &QButtonGroup::idClicked, this, [this](int printer) { Rg_PrnClick(printer); });
    connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
    connect(fcShapeBtn1, &QPushButton::clicked, this, [this] { fcShapeBtn1Click(); });
}

void TPrinter_Set0::setupLayout()
{
    auto* lists = new QHBoxLayout;
    lists->addWidget(ListView1, 1);
    lists->addWidget(Rg_Prn, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bOk);
    buttons->addWidget(fcShapeBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(480, 320);
}

void TPrinter_Set0::setPrinters(const std::vector<std::string>& printers)
{
    m_printers = printers;
    for (QAbstractButton* button : m_printerButtons->buttons())
        delete button;
    for (std::size_t i = 0; i < printers.size(); ++i) {
        auto* button = new QRadioButton(fromGbk(printers[i]), Rg_Prn);
        button->setObjectName(QStringLiteral("Rg_Prn_%1").arg(i));
        m_printerButtons->addButton(button, static_cast<int>(i));
        Rg_Prn->layout()->addWidget(button);
    }
}

void TPrinter_Set0::setCategories(const std::vector<PrinterCategory>& categories)
{
    m_categories = categories;
    ListView1->clear();
    for (const PrinterCategory& category : categories)
        new QTreeWidgetItem(ListView1, {fromGbk(category.number), fromGbk(category.name)});
}

void TPrinter_Set0::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TPrinter_Set0::FormShow()
{
    setWindowTitle(fromGbk(m_kind) + u("打印机设置"));
    m_choices.assign(m_categories.size(), 0);
    try {
        m_choices = LoadPrinterChoices(m_settingsPath, m_categories, m_kind, m_printers);
    } catch (...) {
        TavrinApplication::reportException(std::current_exception());
    }
    m_ready = true;
}

int TPrinter_Set0::selectedRow() const
{
    QTreeWidgetItem* item = ListView1->currentItem();
    return item ? ListView1->indexOfTopLevelItem(item) : -1;
}

void TPrinter_Set0::ListView1Change()
{
    const int row = selectedRow();
    if (!m_ready || m_choices.empty() || row < 0 || row >= static_cast<int>(m_choices.size()))
        return;
    if (QAbstractButton* button = m_printerButtons->button(m_choices[static_cast<std::size_t>(row)]))
        button->setChecked(true);
}

void TPrinter_Set0::Rg_PrnClick(int printer)
{
    const int row = selectedRow();
    if (row >= 0 && row < static_cast<int>(m_choices.size()))
        m_choices[static_cast<std::size_t>(row)] = printer;
}

void TPrinter_Set0::bOkClick()
{
    m_ready = false;
    try {
        SavePrinterChoices(m_settingsPath, m_categories, m_kind, m_printers, m_choices);
    } catch (...) {
        TavrinApplication::reportException(std::current_exception());
        return;
    }
    accept();
}

void TPrinter_Set0::fcShapeBtn1Click()
{
    m_ready = false;
    reject();
}

void TPrinter_Set0::done(int result)
{
    m_choices.clear();
    QDialog::done(result);
}

std::vector<PrinterCategory> TableCategories()
{
    std::vector<PrinterCategory> categories;
    db::Query query;
    if (!db::OpenQuery(query, db::SqlByName(gbk("All台类别"))))
        return categories;
    for (std::size_t i = 0; i < query.rowCount(); ++i) {
        const db::Row& row = query.row(i);
        if (row.size() >= 2)
            categories.push_back({db::valueText(row[0]), db::valueText(row[1])});
    }
    return categories;
}

void ShowPrinterDialog(MessageBoxService& boxes, const std::string& settingsPath, QWidget* parent)
{
    std::vector<std::string> printers;
    GetPrinterNames(printers);
    // Without a printer there is nothing to choose, so the database is not asked.
    const std::vector<PrinterCategory> categories
        = printers.empty() ? std::vector<PrinterCategory>{} : TableCategories();
    ShowPrinterDialog(boxes, printers, categories, settingsPath, parent);
}

void ShowPrinterDialog(MessageBoxService& boxes, const std::vector<std::string>& printers,
    const std::vector<PrinterCategory>& categories, const std::string& settingsPath, QWidget* parent)
{
    if (printers.empty()) {
        boxes.show({MessageBoxIcon::Information, gbk("提示"), gbk("你的计算机没有安装打印机,不能设置!")});
        return;
    }
    TPrinter_Set0 dialog(settingsPath, parent);
    dialog.setPrinters(printers);
    dialog.setCategories(categories);
    dialog.categoryList().setColumnWidth(0, 90);
    dialog.categoryList().setColumnWidth(1, 150);
    dialog.setKind(std::string());
    dialog.exec();
}

} // namespace tavrin::gui
