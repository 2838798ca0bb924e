// The log-in dialog's direct password check and the password-change dialog over
// tavrin's database set up as an installation sets it up, and the main form's
// database set-up: the update statements from the catalogue, the main connection
// for the shortcuts, and the connection context closed on every page change.

#include "tests/support/MocyInstance.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowMouse.h"
#include "tests/terminal-manager/gui/GuiFakes.h"

#include "platform/clock/Clock.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/db/Employees.h"
#include "terminal-manager/db/QueryFunctions.h"
#include "terminal-manager/db/SqlByName.h"
#include "terminal-manager/gui/GbkText.h"
#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/gui/Tlogin.h"
#include "terminal-manager/gui/Tlogin_mmxg0.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/relay/TxtLists.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::gui;

namespace {

std::string g(const char* utf8) { return platform::text::utf8ToGbk(utf8); }

class PasswordDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        guitest::ensureApplication();
        ASSERT_TRUE(m_mocy.ready()) << m_mocy.error();
        setProgramPath(m_folder.path() + "/tavrin");
        InitTxtFolder();
        m_db.setSettings(m_mocy.settings());
        db::SetMainDatabase(&m_db);
        db::ExecSql(g("Insert Into 雇员 (工号, 名字) Values ('0012', :名字)"), {{g("名字"), g("张三")}});
        ASSERT_TRUE(db::ChangeEmployeePassword(m_db, "0012", "old1").ok());
    }
    void TearDown() override
    {
        db::SetMainDatabase(nullptr);
        setProgramPath("");
    }

    Tlogin::Services services()
    {
        return {m_host, m_boxes, m_clock, [this] { ++m_exits; }, [this] { ++m_ends; }};
    }
    static void enter(Tlogin& dialog, const char* operatorText, const char* password)
    {
        dialog.findChild<QLineEdit*>(QStringLiteral("com_gh"))->setText(QString::fromUtf8(operatorText));
        dialog.findChild<QLineEdit*>(QStringLiteral("pass"))->setText(QString::fromUtf8(password));
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> shown;
        for (const auto& box : m_boxes.shown) {
            EXPECT_EQ(box.caption, "Tavrin");
            shown.push_back(platform::text::gbkToUtf8(box.text));
        }
        return shown;
    }
    bool passes(const char* operatorText, const char* password)
    {
        Tlogin dialog(services());
        enter(dialog, operatorText, password);
        size_t boxes = m_boxes.shown.size();
        bool passed = dialog.CheckPassword();
        m_boxes.shown.resize(boxes);
        return passed;
    }

    testsupport::MocyInstance m_mocy;
    testsupport::TempFolder m_folder;
    db::Database m_db;
    guitest::FakeHost m_host;
    guitest::RecordingBoxes m_boxes;
    platform::clock::FakeClock m_clock;
    int m_exits = 0;
    int m_ends = 0;
};

TEST_F(PasswordDialogs, CheckPasswordSetsTheOperatorForTheRightPair)
{
    Tlogin dialog(services());
    dialog.show();
    enter(dialog, "", "old1");
    EXPECT_FALSE(dialog.CheckPassword());
    EXPECT_EQ(texts(), std::vector<std::string>{"操作员不能为空!"});
    EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QLineEdit*>(QStringLiteral("com_gh")));
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("la_ts1"))->isHidden()) << "not counted as a failure";

    m_boxes.shown.clear();
    enter(dialog, "0012", "old1");
    EXPECT_TRUE(dialog.CheckPassword());
    EXPECT_TRUE(m_boxes.shown.empty());
    ASSERT_TRUE(dialog.checkedOperator());
    EXPECT_EQ(dialog.checkedOperator()->number, "0012");
    EXPECT_EQ(dialog.checkedOperator()->name, g("张三"));
    EXPECT_EQ(m_ends, 0);
}

TEST_F(PasswordDialogs, TheThirdWrongPairEndsTheProgram)
{
    Tlogin dialog(services());
    dialog.show();
    auto* count = dialog.findChild<QLabel*>(QStringLiteral("la_ts2"));
    // Wrong in its case, wrong operator, and a database that fails.
    enter(dialog, "0012", "OLD1");
    EXPECT_FALSE(dialog.CheckPassword());
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("la_ts1"))->isHidden());
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("la_ts3"))->isHidden());
    EXPECT_EQ(count->text(), QStringLiteral("1"));
    enter(dialog, "0013", "old1");
    EXPECT_FALSE(dialog.CheckPassword());
    EXPECT_EQ(count->text(), QStringLiteral("2"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_ends, 0);
    m_db.setFaultInjector([](std::string_view) { return std::string("injected"); });
    enter(dialog, "0012", "old1");
    EXPECT_FALSE(dialog.CheckPassword());
    EXPECT_EQ(count->text(), QStringLiteral("3"));
    EXPECT_EQ(texts(), std::vector<std::string>(3, "输入的密码错误!"));
    EXPECT_EQ(m_ends, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.checkedOperator());
}

TEST_F(PasswordDialogs, ChangingThePasswordStoresTheFirstEntryAsTyped)
{
    Tlogin dialog(services());
    dialog.show();
    enter(dialog, "0012", "old1");
    std::vector<std::string> titles;
    QTimer::singleShot(0, [&] {
        auto* change = dialog.findChild<Tlogin_mmxg0*>();
        ASSERT_NE(change, nullptr);
        titles.push_back(change->windowTitle().toStdString());
        auto* first = change->findChild<QLineEdit*>(QStringLiteral("edt_mm1"));
        auto* second = change->findChild<QLineEdit*>(QStringLiteral("edt_mm2"));
        EXPECT_EQ(first->echoMode(), QLineEdit::Password);
        first->setText(QStringLiteral("abc"));
        second->setText(QStringLiteral("ABD"));
        testsupport::clickThroughWindow(*change->findChild<QPushButton*>(QStringLiteral("HemiBtn2")));
        EXPECT_TRUE(change->isVisible()) << "a mismatch keeps the dialog";
        first->setText(QStringLiteral("Abc"));
        second->setText(QStringLiteral("aBC"));
        // Enter in the first entry moves on; in the second it saves.
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        EXPECT_EQ(change->focusWidget(), second);
        QTest::keyClick(second, Qt::Key_Return);
    });
    dialog.Bit_xgClick();
    EXPECT_EQ(titles, std::vector<std::string>{"修改密码"});
    EXPECT_EQ(texts(), (std::vector<std::string>{"两次输入密码不一致，请重新输入!", "密码修改成功!"}));
    EXPECT_EQ(dialog.findChild<Tlogin_mmxg0*>(), nullptr) << "destroyed after its showing";

    EXPECT_TRUE(passes("0012", "Abc"));
    EXPECT_FALSE(passes("0012", "abc"));
    EXPECT_FALSE(passes("0012", "aBC"));
    EXPECT_FALSE(passes("0012", "old1"));
}

TEST_F(PasswordDialogs, AFailedSaveKeepsTheDialogAndThePassword)
{
    Tlogin_mmxg0 change(m_boxes, m_mocy.settings(), "0012");
    change.show();
    EXPECT_TRUE(change.connection().connected()) << "its own connection opens on showing";
    change.connection().setFaultInjector([](std::string_view) { return std::string("injected"); });
    change.findChild<QLineEdit*>(QStringLiteral("edt_mm1"))->setText(QStringLiteral("new1"));
    change.findChild<QLineEdit*>(QStringLiteral("edt_mm2"))->setText(QStringLiteral("NEW1"));
    change.HemiBtn2Click();
    EXPECT_EQ(texts(), std::vector<std::string>{"保存失败!"});
    EXPECT_TRUE(change.isVisible());
    EXPECT_FALSE(change.connection().inTransaction());
    testsupport::clickThroughWindow(*change.findChild<QPushButton*>(QStringLiteral("HemiBtn1")));
    EXPECT_FALSE(change.isVisible());
    EXPECT_EQ(change.result(), QDialog::Rejected);
    EXPECT_TRUE(passes("0012", "old1"));
    EXPECT_FALSE(passes("0012", "new1"));
}

TEST_F(PasswordDialogs, MainFormSetsUpItsDatabaseAndClosesItsSessionOnEveryPageChange)
{
    TerminalTable table;
    guitest::FakeTray tray;
    guitest::FakeLogin login;
    guitest::PollingRecord polling;
    MainFormServices services{table, tray, m_boxes, m_host, &login, {}, {}, m_folder.file("tavrin.dat")};
    services.loadStationsAndTerminals = [] {};
    services.createPollingThread = [&polling] { return std::make_unique<guitest::FakePolling>(polling); };
    services.databaseSettings = m_mocy.settings();
    auto form = std::make_unique<TMainFrm>(services);
    form->InitMainForm();

    EXPECT_EQ(db::MainDatabase(), &form->Db());
    EXPECT_EQ(form->Uqry_Jz().deleteSql, db::SqlByName(g("UQry_JZ_Delete")));
    EXPECT_EQ(form->Uqry_Jz().insertSql, db::SqlByName(g("UQry_JZ_Insert")));
    EXPECT_EQ(form->Uqry_Jz().modifySql, db::SqlByName(g("UQry_JZ_Modify")));
    EXPECT_EQ(form->UQry_Dcj().deleteSql, db::SqlByName(g("UQry_Dcj_Delete")));
    EXPECT_EQ(form->UQry_Dcj().insertSql, db::SqlByName(g("UQry_Dcj_Insert")));
    EXPECT_EQ(form->UQry_Dcj().modifySql, db::SqlByName(g("UQry_Dcj_Modify")));
    EXPECT_FALSE(form->Db().connected());
    EXPECT_FALSE(form->MainThreadDB().connected());

    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("PControl"));
    for (int page : {1, 2, 0}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(db::OpenQuery(form->Qry_Jz(), form->MainThreadDB(), db::SqlByName(g("CX无线基站"))));
        ASSERT_TRUE(db::OpenQuery(form->Qry_Dcj(), form->MainThreadDB(), db::SqlByName(g("Exists无线基站")),
            {{g("计算机"), std::string("PC")}}));
        ASSERT_TRUE(form->MainThreadDB().startTransaction().ok());
        ASSERT_TRUE(form->MainThreadDB()
                        .execute(form->Uqry_Jz().insertSql,
                            {{g("编号"), std::string("01")}, {g("名称"), db::Null{}}, {g("状态"), db::Null{}},
                                {g("计算机"), db::Null{}}, {g("串口"), db::Null{}}})
                        .ok());
        pages->setCurrentIndex(page);
        EXPECT_FALSE(form->MainFrmSession().isOpen());
        EXPECT_FALSE(form->Qry_Jz().active());
        EXPECT_FALSE(form->Qry_Dcj().active());
        EXPECT_FALSE(form->MainThreadDB().connected());
        db::Query stations;
        ASSERT_TRUE(db::OpenQuery(stations, db::SqlByName(g("CX无线基站"))));
        EXPECT_EQ(stations.rowCount(), 0u) << "the page's uncommitted change went with the session";
    }
    form.reset();
    EXPECT_EQ(db::MainDatabase(), nullptr);
}

} // namespace
