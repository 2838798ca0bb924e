// The message page, the mailbox, the printer dialog and the print form, each built
// alone offscreen and driven by object name: the receivers follow the ticks, a send
// stores before it notifies and a failure tells the operator, the mailbox deletes
// only its own rows, and the printer dialog keeps one printer a category.

#include "platform/text/Gbk.h"
#include "terminal-manager/app/AppExceptionHandler.h"
#include "terminal-manager/app/ScreenCapture.h"
#include "terminal-manager/app/SettingsText.h"
#include "terminal-manager/app/Tmystream.h"
#include "terminal-manager/db/Database.h"
#include "terminal-manager/db/QueryFunctions.h"
#include "terminal-manager/gui/MessagePage.h"
#include "terminal-manager/gui/ServiceErrorMessageBox.h"
#include "terminal-manager/gui/TPrinter_Set0.h"
#include "terminal-manager/gui/TRecEmailFrm.h"
#include "terminal-manager/gui/TavrinApplication.h"
#include "terminal-manager/gui/TerminalTree.h"
#include "terminal-manager/gui/TfPrintForm.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/mail/MocyMessageDatabase.h"
#include "terminal-manager/net/MessageServer.h"
#include "terminal-manager/net/StationNotices.h"

#include "tests/support/MocyInstance.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowMouse.h"
#include "tests/terminal-manager/gui/GuiFakes.h"
#include "tests/terminal-manager/mail/FakeMessageDatabase.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace tavrin;
using namespace tavrin::gui;
using namespace guitest;
using mailtest::FakeMessageDatabase;
using platform::text::gbkToUtf8;
using platform::text::utf8ToGbk;

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureTavrinApplication("message_dialogs_test");
        static_cast<TavrinApplication*>(QApplication::instance())->setExceptionHandler(&m_handler);
    }
    void TearDown() override
    {
        static_cast<TavrinApplication*>(QApplication::instance())->setExceptionHandler(nullptr);
    }

    std::vector<std::string> boxTexts()
    {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& box : m_boxes.shown)
            texts.push_back(gbkToUtf8(box.caption) + "|" + gbkToUtf8(box.text));
        return texts;
    }

    // The title of the modal dialog that action opens, which is then closed.
    template <typename Action> QString modalTitle(Action action)
    {
        QString title;
        testsupport::ModalAnswers answers([&](QWidget& modal) {
            title = modal.windowTitle();
            modal.close();
        });
        action();
        return title;
    }

    RecordingBoxes m_boxes;
    NoScreen m_screen;
    ServiceErrorMessageBox m_errorBox{m_boxes};
    AppExceptionHandler m_handler{m_screen, m_errorBox};
    FakeMessageDatabase m_database;
    TerminalTable m_table; // before the pages of the tests below, which work on it
};

struct Notice {
    std::string computer;
    std::string text;
    bool operator==(const Notice&) const = default;
};

class MessagePageTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        m_table.ReplacePorts({terminalPort("Com1", {"017", "003"}), terminalPort("Com2", {"5", "003"})});
        m_page = std::make_unique<TMessagePage>(TMessagePage::Services{
            m_table, m_boxes, &m_database, [this](std::string_view computer, std::string_view text) {
                m_notices.push_back({std::string(computer), std::string(text)});
                return true;
            }});
        m_page->show();
        m_page->BuildTerminalTree();
        tree()->expandAll();
    }
    void TearDown() override
    {
        m_page.reset();
        DialogsTest::TearDown();
    }

    template <typename T> T* child(const char* name) { return m_page->findChild<T*>(QString::fromLatin1(name)); }
    TerminalTree* tree() { return child<TerminalTree>("Tv_Send"); }
    void clickNode(int i)
    {
        QTreeWidgetItem* node = tree()->topLevelItem(0)->child(i);
        testsupport::clickThroughWindow(*tree()->viewport(), tree()->visualItemRect(node).center());
    }
    void click(const char* name) { testsupport::clickThroughWindow(*child<QAbstractButton>(name)); }
    QStringList receivers()
    {
        QStringList items;
        for (int i = 0; i < child<QListWidget>("lbJsr")->count(); ++i)
            items << child<QListWidget>("lbJsr")->item(i)->text();
        return items;
    }
    void sendTo(std::initializer_list<int> nodes, const char* text)
    {
        for (int node : nodes)
            clickNode(node);
        child<QLineEdit>("mSend")->setText(u(text));
        click("sbSend");
    }

    std::vector<Notice> m_notices;
    std::unique_ptr<TMessagePage> m_page;
};

} // namespace

TEST_F(MessagePageTest, TreeHoldsEveryTerminalNumberOnceAscendingAndStartsFolded)
{
    m_table.ReplacePorts({terminalPort("Com1", {"017", "003"}), terminalPort("Com2", {"5", "003"})});
    TMessagePage page({m_table, m_boxes, &m_database, {}});
    EXPECT_TRUE(page.treeEmpty());
    page.BuildTerminalTree();
    auto* view = page.findChild<TerminalTree*>(QStringLiteral("Tv_Send"));
    QTreeWidgetItem* root = view->topLevelItem(0);
    EXPECT_EQ(root->text(0), u("无线点菜机"));
    EXPECT_FALSE(root->isExpanded());
    QStringList numbers;
    for (int i = 0; i < root->childCount(); ++i) {
        numbers << root->child(i)->text(0);
        EXPECT_EQ(TerminalTree::imageIndex(*root->child(i)), 0);
    }
    EXPECT_EQ(numbers, (QStringList{u("003"), u("005"), u("017")}));
}

TEST_F(MessagePageTest, ReceiversFollowTheTicksByClickAndByTickingAll)
{
    clickNode(2);
    clickNode(0);
    EXPECT_EQ(child<QLabel>("Label9")->text(), u("2"));
    EXPECT_EQ(receivers(), (QStringList{u("003"), u("017")})) << "tree order, not click order";

    click("CheckBox2");
    EXPECT_EQ(child<QLabel>("Label9")->text(), u("3"));
    EXPECT_EQ(receivers(), (QStringList{u("003"), u("005"), u("017")})) << "全  选 refills the receivers";
    click("CheckBox2");
    EXPECT_EQ(child<QLabel>("Label9")->text(), u("0"));
    EXPECT_TRUE(receivers().isEmpty());
}

TEST_F(MessagePageTest, BlankTextOrNoReceiverSendsNothingAndSaysNothing)
{
    sendTo({0}, "   ");
    child<QCheckBox>("CheckBox2")->setChecked(true);
    click("CheckBox2"); // all ticks off again
    sendTo({}, "hi");
    EXPECT_TRUE(m_database.stores.empty());
    EXPECT_TRUE(m_boxes.shown.empty());
    EXPECT_EQ(child<QLineEdit>("mSend")->maxLength(), 38);
}

TEST_F(MessagePageTest, MailboxButtonsOpenTheOutboxAndTheInbox)
{
    EXPECT_EQ(modalTitle([&] { click("BitBtn3"); }), u("发件箱列表"));
    EXPECT_EQ(modalTitle([&] { click("bbtnSjx"); }), u("收件箱列表"));
}

namespace {

// The page over mocy on an instance of the test's own, its notices going to a
// loopback server that stands in for the stations' computer.
class MessagePageOverMocy : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        ASSERT_TRUE(m_mocy.ready()) << m_mocy.error();
        ASSERT_TRUE(m_computer.start(0, MessageServer::Scope::LoopbackOnly)) << m_computer.errorString();
        ::setenv("TAVRIN_MESSAGE_PORT", std::to_string(m_computer.port()).c_str(), 1);
        m_db.setSettings(m_mocy.settings());
        m_messageConnection.setSettings(m_mocy.settings());
        db::SetMainDatabase(&m_db);
        exec("Insert Into 无线基站 (编号, 名称, 状态, 计算机, 串口) Values ('01', 'a', '1', '127.0.0.1', 'COM1')");
        exec("Insert Into 无线终端 (编号, 可用状态, 出厂号, 基站编号) Values ('003', '1', '', '01'), ('017', '1', '', "
             "'01')");
        m_table.ReplacePorts({terminalPort("Com1", {"003", "017"})});
        m_page = std::make_unique<TMessagePage>(
            TMessagePage::Services{m_table, m_boxes, &m_database, NotifyStationComputer});
        m_page->show();
        m_page->BuildTerminalTree();
        m_page->findChild<TerminalTree*>(QStringLiteral("Tv_Send"))->expandAll();
    }
    void TearDown() override
    {
        m_page.reset();
        db::SetMainDatabase(nullptr);
        ::unsetenv("TAVRIN_MESSAGE_PORT");
        m_computer.stop();
        DialogsTest::TearDown();
    }
    void exec(const char* utf8Sql) { db::ExecSql(utf8ToGbk(utf8Sql)); }
    std::vector<std::string> stored()
    {
        db::Query query;
        EXPECT_TRUE(db::OpenQuery(
            query, utf8ToGbk("Select 编号, 发送机编号, 接受机编号, 内容, 是否已发送 From 短信信箱 Order By 编号")));
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < query.rowCount(); ++i) {
            std::string row;
            for (const db::Value& value : query.row(i))
                row += (row.empty() ? "" : "|") + gbkToUtf8(db::valueText(value));
            rows.push_back(row);
        }
        return rows;
    }
    void sendToAll(const char* text)
    {
        testsupport::clickThroughWindow(*m_page->findChild<QCheckBox*>(QStringLiteral("CheckBox2")));
        m_page->findChild<QLineEdit*>(QStringLiteral("mSend"))->setText(QString::fromUtf8(text));
        testsupport::clickThroughWindow(*m_page->findChild<QPushButton*>(QStringLiteral("sbSend")));
    }
    std::vector<std::string> notices()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_notices.size() >= 2; });
        return m_notices;
    }

    testsupport::MocyInstance m_mocy;
    db::Database m_db;
    db::Database m_messageConnection;
    MocyMessageDatabase m_database{m_messageConnection};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_notices;
    MessageServer m_computer{[this](const NetMessage& message) {
        std::lock_guard lock(m_mutex);
        m_notices.push_back(message.Sender + ":" + message.Text);
        m_changed.notify_all();
    }};
    std::unique_ptr<TMessagePage> m_page;
};

} // namespace

TEST_F(MessagePageOverMocy, SendStoresARowPerReceiverThenTellsTheirStationsComputer)
{
    sendToAll("  hi ");
    EXPECT_EQ(stored(), (std::vector<std::string>{"1|200|003|hi|0", "2|200|017|hi|0"}));
    EXPECT_EQ(notices(), (std::vector<std::string>{"A:003", "A:017"}));
    EXPECT_TRUE(m_page->findChild<QLineEdit*>(QStringLiteral("mSend"))->text().isEmpty());
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(MessagePageOverMocy, AFailingSecondInsertStoresNothingSaysSoAndTellsNobody)
{
    int inserts = 0;
    m_messageConnection.setFaultInjector([&](std::string_view sql) -> std::string {
        return sql.starts_with("Insert") && ++inserts == 2 ? "disk full" : "";
    });
    sendToAll("hi");
    EXPECT_TRUE(stored().empty());
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"系统提示|发送失败!"}));
    EXPECT_EQ(m_page->findChild<QLineEdit*>(QStringLiteral("mSend"))->text(), u("hi"))
        << "the text stays for another try";
    std::lock_guard lock(m_mutex);
    EXPECT_TRUE(m_notices.empty());
}

TEST_F(MessagePageOverMocy, DeleteAllInTheOutboxRemovesOnlyItsRows)
{
    exec("Insert Into 短信信箱 (编号, 发送机编号, 接受机编号, 内容, 是否已发送) Values "
         "(1, '200', '003', 'a', '0'), (2, '200', '017', 'b', '1'), (3, '200', '005', 'c', '0')");
    m_boxes.answer = MessageBoxButton::Yes;
    int listed = -1;
    testsupport::ModalAnswers answers([&](QWidget& modal) {
        if (auto* mailbox = qobject_cast<TRecEmailFrm*>(&modal)) {
            listed = mailbox->findChild<QTableWidget*>(QStringLiteral("DBGridEh1"))->rowCount();
            testsupport::clickThroughWindow(*mailbox->findChild<QPushButton*>(QStringLiteral("fcShapeBtn2")));
            testsupport::clickThroughWindow(*mailbox->findChild<QPushButton*>(QStringLiteral("fcShapeBtn1")));
        }
    });
    testsupport::clickThroughWindow(*m_page->findChild<QPushButton*>(QStringLiteral("BitBtn3")));
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"提示|确实要全部删除吗?"}));
    EXPECT_EQ(stored(), (std::vector<std::string>{"2|200|017|b|1"}));
}

namespace {

class MailboxTest : public DialogsTest {
protected:
    void SetUp() override
    {
        DialogsTest::SetUp();
        m_database.rows = {{"1", "200", "003", "a", "0"}, {"2", "200", "017", "b", "1"}, {"3", "200", "005", "c", "0"},
            {"4", "001", "005", "d", "1"}};
    }
    std::unique_ptr<TRecEmailFrm> open(MailboxTag tag)
    {
        auto form = std::make_unique<TRecEmailFrm>(tag, m_database, m_boxes);
        form->show();
        return form;
    }
    static QStringList shown(TRecEmailFrm& form)
    {
        auto* grid = form.findChild<QTableWidget*>(QStringLiteral("DBGridEh1"));
        QStringList rows;
        for (int r = 0; r < grid->rowCount(); ++r)
            rows << grid->item(r, 2)->text() + u("/") + grid->item(r, 3)->text();
        return rows;
    }
    static void click(TRecEmailFrm& form, const char* name)
    {
        testsupport::clickThroughWindow(*form.findChild<QPushButton*>(QString::fromLatin1(name)));
    }
    QStringList storedNumbers()
    {
        QStringList numbers;
        for (const auto& row : m_database.rows)
            numbers << QString::fromStdString(row.number);
        return numbers;
    }
};

} // namespace

TEST_F(MailboxTest, ListsOnlyTheRowsOfItsTagUnderTheirTitles)
{
    auto outbox = open(MailboxTag::Outbox);
    EXPECT_EQ(outbox->windowTitle(), u("发件箱列表"));
    EXPECT_EQ(shown(*outbox), (QStringList{u("003/a"), u("005/c")}));
    auto* grid = outbox->findChild<QTableWidget*>(QStringLiteral("DBGridEh1"));
    EXPECT_TRUE(grid->isColumnHidden(0));
    QStringList titles;
    for (int c = 1; c < 4; ++c)
        titles << grid->horizontalHeaderItem(c)->text();
    EXPECT_EQ(titles, (QStringList{u("发送机编号"), u("接收机编号"), u("发送内容")}));
    auto inbox = open(MailboxTag::Inbox);
    EXPECT_EQ(inbox->windowTitle(), u("收件箱列表"));
    EXPECT_EQ(shown(*inbox), (QStringList{u("017/b"), u("005/d")}));
}

TEST_F(MailboxTest, DeleteTakesTheCurrentRowAndAFailureLeavesTheList)
{
    auto outbox = open(MailboxTag::Outbox);
    outbox->findChild<QTableWidget*>(QStringLiteral("DBGridEh1"))->setCurrentCell(1, 1);
    click(*outbox, "bOk");
    EXPECT_EQ(shown(*outbox), (QStringList{u("003/a")}));
    EXPECT_EQ(storedNumbers(), (QStringList{u("1"), u("2"), u("4")}));

    m_database.failDelete = true;
    click(*outbox, "bOk");
    EXPECT_EQ(shown(*outbox), (QStringList{u("003/a")}));
    EXPECT_TRUE(m_boxes.shown.empty()) << "a failed deletion says nothing";
}

TEST_F(MailboxTest, DeleteAllAsksAndOnYesRemovesOnlyTheTagsRows)
{
    auto outbox = open(MailboxTag::Outbox);
    m_boxes.answer = MessageBoxButton::No;
    click(*outbox, "fcShapeBtn2");
    ASSERT_EQ(boxTexts(), (std::vector<std::string>{"提示|确实要全部删除吗?"}));
    EXPECT_EQ(m_boxes.shown[0].buttons, MessageBoxButtons::YesNo);
    EXPECT_EQ(storedNumbers().size(), 4);

    m_boxes.answer = MessageBoxButton::Yes;
    click(*outbox, "fcShapeBtn2");
    EXPECT_TRUE(shown(*outbox).isEmpty());
    EXPECT_EQ(storedNumbers(), (QStringList{u("2"), u("4")}));

    m_boxes.shown.clear();
    click(*outbox, "fcShapeBtn2");
    click(*outbox, "bOk");
    EXPECT_TRUE(m_boxes.shown.empty()) << "an empty list asks nothing";
}

namespace {

class PrinterDialogTest : public DialogsTest {
protected:
    std::string path() const { return m_folder.path() + "/tavrin.dat"; }
    std::unique_ptr<TPrinter_Set0> open()
    {
        auto dialog = std::make_unique<TPrinter_Set0>(path());
        dialog->setPrinters({"HP", "EPSON"});
        dialog->setCategories({{"1", utf8ToGbk("大厅")}, {"2", utf8ToGbk("包房")}});
        dialog->show();
        return dialog;
    }
    static void selectRow(TPrinter_Set0& dialog, int row)
    {
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("ListView1"));
        testsupport::clickThroughWindow(*list->viewport(), list->visualItemRect(list->topLevelItem(row)).center());
    }
    static QString checkedPrinter(TPrinter_Set0& dialog)
    {
        for (QRadioButton* button : dialog.findChildren<QRadioButton*>())
            if (button->isChecked())
                return button->text();
        return {};
    }
    static void click(QWidget& dialog, const char* name)
    {
        testsupport::clickThroughWindow(*dialog.findChild<QAbstractButton*>(QString::fromLatin1(name)));
    }
    // On the indicator: a radio button takes clicks on its circle and its text only.
    static void choosePrinter(TPrinter_Set0& dialog, const char* name)
    {
        auto* button = dialog.findChild<QRadioButton*>(QString::fromLatin1(name));
        testsupport::clickThroughWindow(*button, QPoint(6, button->height() / 2));
    }
    std::string stored() { return gbkToUtf8(negateBytes(testsupport::readFile(path()))); }

    testsupport::TempFolder m_folder;
};

} // namespace

TEST_F(PrinterDialogTest, WithoutAFileEveryCategoryShowsTheFirstPrinterAndSaveWritesEveryRow)
{
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), u("打印机设置"));
    EXPECT_EQ(dialog->PrinterChoice(), (std::vector<int>{0, 0}));
    selectRow(*dialog, 1);
    EXPECT_EQ(checkedPrinter(*dialog), u("HP"));
    click(*dialog, "bOk");
    EXPECT_EQ(stored(), "[1大厅打印机] ==HP\r\n[2包房打印机] ==HP\r\n");
    EXPECT_TRUE(dialog->PrinterChoice().empty()) << "released on closing";
}

TEST_F(PrinterDialogTest, StoredNamesSelectTheirPrintersAndAClickChoosesForTheSelectedRow)
{
    {
        Tmystream file(path(), Tmystream::Mode::ReadWrite);
        file.WriteSetting(utf8ToGbk("1大厅打印机"), "epson");
        file.WriteSetting(utf8ToGbk("2包房打印机"), "Gone");
    }
    auto dialog = open();
    selectRow(*dialog, 0);
    EXPECT_EQ(checkedPrinter(*dialog), u("EPSON")) << "names compare without regard to case";
    selectRow(*dialog, 1);
    EXPECT_EQ(checkedPrinter(*dialog), u("HP")) << "an unknown name selects the first printer";
    choosePrinter(*dialog, "Rg_Prn_1");
    selectRow(*dialog, 0);
    choosePrinter(*dialog, "Rg_Prn_0");
    EXPECT_EQ(dialog->PrinterChoice(), (std::vector<int>{0, 1}));
    click(*dialog, "bOk");
    EXPECT_EQ(stored(), "[1大厅打印机] ==HP\r\n[2包房打印机] ==EPSON\r\n");
}

TEST_F(PrinterDialogTest, BackClosesWithoutWriting)
{
    auto dialog = open();
    selectRow(*dialog, 0);
    choosePrinter(*dialog, "Rg_Prn_1");
    click(*dialog, "fcShapeBtn1");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(PrinterDialogTest, ShowPrinterDialogRefusesWithoutPrintersAndOtherwiseRunsTheDialog)
{
    ShowPrinterDialog(m_boxes, {}, {{"1", utf8ToGbk("大厅")}}, path());
    EXPECT_EQ(boxTexts(), (std::vector<std::string>{"提示|你的计算机没有安装打印机,不能设置!"}));

    int widths[2] = {};
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<TPrinter_Set0*>(QApplication::activeModalWidget())) {
            widths[0] = dialog->categoryList().columnWidth(0);
            widths[1] = dialog->categoryList().columnWidth(1);
            click(*dialog, "bOk");
        }
    });
    ShowPrinterDialog(m_boxes, {"HP"}, {{"1", utf8ToGbk("大厅")}}, path());
    EXPECT_EQ(widths[0], 90);
    EXPECT_EQ(widths[1], 150);
    EXPECT_EQ(stored(), "[1大厅打印机] ==HP\r\n");
}

TEST_F(DialogsTest, TheDialogsRowsAreTheTableCategories)
{
    testsupport::MocyInstance mocy;
    ASSERT_TRUE(mocy.ready()) << mocy.error();
    db::Database database(mocy.settings());
    db::SetMainDatabase(&database);
    db::ExecSql(utf8ToGbk("Insert Into 台类别 (编号, 名称) Values ('1', '大厅'), ('2', '包房')"));
    std::vector<PrinterCategory> categories = TableCategories();
    db::SetMainDatabase(nullptr);
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[1].number, "2");
    EXPECT_EQ(categories[1].name, utf8ToGbk("包房"));
    EXPECT_TRUE(TableCategories().empty()) << "no database, no rows";
}

TEST_F(DialogsTest, ThePrintFormStaysHiddenOnTopAndClosedFreesItselfAndItsReference)
{
    fPrintForm = new TfPrintForm;
    QPointer<TfPrintForm> form = fPrintForm;
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), u("打印窗体"));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(fPrintForm, nullptr);
}
