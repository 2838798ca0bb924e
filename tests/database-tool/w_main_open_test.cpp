#include "tests/database-tool/OrmsbyFixture.h"

#include "tests/support/BoxButtons.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/WindowMouse.h"

#include "database-tool/core/Kernel32.h"
#include "database-tool/gui/ormsby.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>

namespace ormsby_test {
namespace {

using WindowOpen = OrmsbyFixture;

TEST_F(WindowOpen, TitleServerNameCentringAndTheOpeningState)
{
    struct Case {
        const char* setupCfg; // nullptr: no file
        std::optional<std::string> computer;
        const char* company;
        const char* title;
        const char* server;
    } cases[] = {
        {"[SYSTEM]\r\nGSMC=\xBA\xC3\xCE\xB6\xB2\xCD\xCC\xFC\r\n", "POS1", "好味餐厅", "好味餐厅 --- 连接数据库",
            "POS1\\KORVENT"},
        {"[system]\r\ngsmc=\" \xBA\xC3\xCE\xB6\"\r\n", "  POS1 ", " 好味", " 好味 --- 连接数据库", "POS1\\KORVENT"},
        {"[SYSTEM]\r\nGSMC=\r\n", std::nullopt, "", "连接数据库", "\\KORVENT"}, // the computer name failed
        {"[NETDB]\r\nDataBase=shop\r\n", std::string(30, 'x'), "", "连接数据库", "\\KORVENT"}, // too long
        {nullptr, "POS1", "", "连接数据库", "POS1\\KORVENT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove(work("SETUP.CFG"));
        if (c.setupCfg)
            writeSetupCfg(c.setupCfg);
        ScopedComputerName computer(c.computer);
        w_main& w = openWindow();
        EXPECT_EQ(w.title(), c.title);
        EXPECT_EQ(gs_title, c.company);
        EXPECT_EQ(w.sle_servername->text(), c.server);
        EXPECT_EQ(w.geometryUnits(), (wp::UnitRect{493, 488, 2670, 1424})) << "centred on 800 x 600 pixels";
        EXPECT_EQ(w.ddlb_dbms->text(), "MSS Microsoft SQL Server 6.x");
        EXPECT_EQ(w.ddlb_dbs->text(), "");
        EXPECT_EQ(w.sle_code->text(), "");
        EXPECT_EQ(w.sle_code->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(w.is_database.empty());
        EXPECT_EQ(w.ii_cnt, 0);
        for (QWidget* on : std::initializer_list<QWidget*>{
                 w.cb_connect, w.cb_file, w.cb_quit, w.rb_1, w.ddlb_dbs, w.sle_servername, w.sle_code})
            EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
        for (QWidget* off : std::initializer_list<QWidget*>{
                 w.cb_database, w.cb_backup, w.cb_restore, w.sle_database, w.sle_datafile, w.sle_logfile, w.ddlb_dbms})
            EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
        EXPECT_FALSE(w.rb_1->isChecked());
        EXPECT_FALSE(w.lb_dir->isVisible());
        EXPECT_EQ(w.controlArray().size(), 26u);
        w.close();
    }
}

void showActive(wp::Window& w)
{
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

std::vector<std::string> tabCycle(int steps)
{
    std::vector<std::string> visited{QApplication::focusWidget()->objectName().toStdString()};
    for (int i = 1; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    return visited;
}

TEST_F(WindowOpen, TabFollowsTheTabOrderOfTheEnabledControls)
{
    w_main& w = openWindow();
    showActive(w);
    EXPECT_EQ(tabCycle(8),
        (std::vector<std::string>{
            "sle_servername", "sle_code", "ddlb_dbs", "cb_file", "cb_quit", "cb_connect", "rb_1", "sle_servername"}));
    connect();
    w.sle_servername->setFocus();
    EXPECT_EQ(tabCycle(7),
        (std::vector<std::string>{
            "sle_servername", "sle_code", "ddlb_dbs", "cb_file", "cb_quit", "rb_1", "sle_servername"}))
        << "cb_connect drops out once connected";
    choose("master");
    w.sle_servername->setFocus();
    EXPECT_EQ(tabCycle(9),
        (std::vector<std::string>{"sle_servername", "sle_code", "ddlb_dbs", "cb_file", "cb_quit", "cb_restore",
            "cb_backup", "rb_1", "sle_servername"}));
}

// The application object as main() runs it: it opens w_main, and closing the window
// disconnects both connections silently.
TEST_F(WindowOpen, TheApplicationOpensTheWindowAndItsCloseDisconnects)
{
    Application ormsby;
    ormsby.create();
    ormsby.open("ignored");
    w_main* w = ormsby.mainWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(QCoreApplication::applicationName().toStdString(), "ormsby");
    w->sle_servername->setText(serverName());
    w->sle_code->setText(kPassword);
    testsupport::clickThroughWindow(*w->cb_connect);
    w->ddlb_dbs->setText("master");
    w->ddlb_dbs_selectionchanged(2);
    ASSERT_TRUE(w->tr_sql.isConnected());
    ASSERT_TRUE(w->tr_nowbase.isConnected());
    const std::size_t boxes = m_boxes->shown().size();
    testsupport::clickThroughWindow(*w->cb_quit);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->tr_sql.isConnected());
    EXPECT_FALSE(w->tr_nowbase.isConnected());
    EXPECT_EQ(m_boxes->shown().size(), boxes) << "no message at close";
    ormsby.destroy();
}

// The file dialog the program shows, for a test that looks at the real one.
class StandardFileDialogs : public wp::FileDialogs {
public:
    std::optional<std::string> openFile(
        const std::string& title, const std::string& extension, const std::string& filter) override
    {
        return wp::FileDialogs::standard().openFile(title, extension, filter);
    }

private:
    wp::ScopedInstall<wp::FileDialogs> m_install{*this};
};

// The names a file dialog lists in its folder, once it has read them.
std::vector<std::string> listedNames(QFileDialog& dialog, std::size_t atLeast)
{
    std::vector<std::string> names;
    const bool read = QTest::qWaitFor(
        [&] {
            auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
            names.clear();
            for (int row = 0; view && row < view->model()->rowCount(view->rootIndex()); ++row)
                names.push_back(view->model()->index(row, 0, view->rootIndex()).data().toString().toStdString());
            return names.size() >= atLeast;
        },
        20000);
    EXPECT_TRUE(read) << "the dialog lists its folder";
    std::sort(names.begin(), names.end());
    return names;
}

// The application object as main() runs it, with Qt's own boxes and file dialog: their
// buttons and labels are Chinese, and the file filter reads as written and still finds
// the files whatever the case of their names.
TEST_F(WindowOpen, TheToolsBoxesAndFileDialogSpeakChinese)
{
    testsupport::writeFile(work("lower_Data.mdf"), "");
    testsupport::writeFile(work("lower_Log.LDF"), "");
    testsupport::writeFile(work("notes.txt"), "");
    testsupport::writeFile(work("UPPER_Data.MDF"), "");
    m_boxes.reset();
    StandardFileDialogs dialogs;
    struct Shown {
        std::string text;
        std::vector<std::string> buttons;
    };
    std::vector<Shown> boxes;
    std::string dialogTitle, dialogFilters, cancelText, lookIn;
    std::vector<std::string> listed;
    testsupport::ModalAnswers answers([&](QWidget& modal) {
        if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
            boxes.push_back({box->text().toStdString(), testsupport::buttonTexts(*box)});
            QAbstractButton* no = box->button(QMessageBox::No);
            testsupport::clickThroughWindow(no ? *no : *box->buttons().constFirst());
        } else if (auto* dialog = qobject_cast<QFileDialog*>(&modal)) {
            dialogTitle = dialog->windowTitle().toStdString();
            dialogFilters = dialog->nameFilters().join(QStringLiteral(";;")).toStdString();
            cancelText = testsupport::withoutMnemonic(dialog->labelText(QFileDialog::Reject));
            lookIn = dialog->labelText(QFileDialog::LookIn).toStdString();
            listed = listedNames(*dialog, 3);
            // The cook types the name into the dialog's name field and presses Enter.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setFocus();
            testsupport::typeToWindow(dialog->windowHandle(), "lower_Data.mdf");
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        }
    });
    Application ormsby;
    ormsby.create();
    ormsby.open("");
    w_main& w = *ormsby.mainWindow();
    showActive(w);
    testsupport::clickThroughWindow(*w.cb_file); // not connected yet
    w.sle_servername->setText(serverName());
    w.sle_code->setText(kPassword);
    testsupport::clickThroughWindow(*w.cb_connect);
    testsupport::clickThroughWindow(*w.cb_file);
    const std::string chosen = w.sle_datafile->text();
    testsupport::clickThroughWindow(*w.cb_database); // the attach asks first; No
    ormsby.destroy();

    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "没有连接服务器, 不能附加数据库!!!");
    EXPECT_EQ(boxes[1].text, "已经连接到数据库服务器。");
    for (const Shown& box : {boxes[0], boxes[1]})
        EXPECT_EQ(box.buttons, (std::vector<std::string>{"确定"})) << box.text;
    EXPECT_EQ(boxes[2].buttons, (std::vector<std::string>{"是", "否"})) << boxes[2].text;
    EXPECT_EQ(dialogTitle, "选择数据库文件");
    EXPECT_EQ(dialogFilters, "DB files (*.MDF)");
    EXPECT_EQ(cancelText, "取消");
    EXPECT_NE(lookIn.find("查找范围"), std::string::npos) << lookIn;
    EXPECT_EQ(listed, (std::vector<std::string>{"UPPER_Data.MDF", "dat", "lower_Data.mdf"}));
    EXPECT_EQ(chosen, work("lower_Data.mdf"));
    EXPECT_EQ(serverCount("lower"), 0) << "answered No";
}

} // namespace
} // namespace ormsby_test
