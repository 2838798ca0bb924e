#include "tests/dish-serving/startup-gui/StartupTestSupport.h"

#include "dish-serving/startup-gui/w_database.h"
#include "dish-serving/startup-gui/w_msde.h"
#include "dish-serving/startup/Globals.h"

#include "tests/support/TempFolder.h"
#include "tests/support/WindowMouse.h"

#include "window-platform/gui/Environment.h"

#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

using namespace quillet;
using namespace startup_test;
using testsupport::TempFolder;

namespace {

class WDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gs_find = {};
        gs_find.sname = "  HOST\\KORVENT ";
        gs_find.svalue = " Store 1 ";
        gs_find.sfilter = "sa";
        gs_find.sfield = " secret ";
        gs_find.stable = "MSS Microsoft SQL Server 6.x";
        gs_find.scode = "left over";
        gs_find.wtitle = "kept";
    }
    QLineEdit* edit(const char* name) { return w.findChild<QLineEdit*>(QString::fromUtf8(name)); }
    QPushButton* button(const char* name) { return w.findChild<QPushButton*>(QString::fromUtf8(name)); }

    wp::FixedScreen screen{wp::Environment{1024, 768}};
    w_database w;
};

} // namespace

TEST_F(WDatabaseTest, OpensCentredWithTheProposalAsGivenAndTheFocusOnConfirm)
{
    showActive(w);
    EXPECT_EQ(w.geometryUnits(), (wp::UnitRect{1312, 1040, 2057, 992}));
    EXPECT_EQ(gs_find.scode, "");
    EXPECT_EQ(edit("sle_server")->text().toStdString(), "  HOST\\KORVENT ");
    EXPECT_EQ(edit("sle_database")->text().toStdString(), " Store 1 ");
    EXPECT_EQ(edit("sle_code")->text().toStdString(), " secret ");
    EXPECT_EQ(edit("sle_code")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(focusedName(), "cb_f2");
}

TEST_F(WDatabaseTest, EnterAtOnceConfirmsTheTrimmedProposal)
{
    showActive(w);
    QTest::keyClick(focused(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(gs_find.scode, "1");
    EXPECT_EQ(gs_find.sname, "HOST\\KORVENT");
    EXPECT_EQ(gs_find.svalue, "Store 1");
    EXPECT_EQ(gs_find.sfilter, "sa");
    EXPECT_EQ(gs_find.sfield, "secret");
    EXPECT_EQ(gs_find.stable, "MSS Microsoft SQL Server 6.x");
    EXPECT_EQ(gs_find.wtitle, "kept");
}

TEST_F(WDatabaseTest, EscOnAButtonEmptiesAllSixFields)
{
    showActive(w);
    QTest::keyClick(button("cb_f2"), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    for (const std::string* field :
        {&gs_find.scode, &gs_find.sname, &gs_find.svalue, &gs_find.sfilter, &gs_find.sfield, &gs_find.stable})
        EXPECT_EQ(*field, "");
    EXPECT_EQ(gs_find.wtitle, "kept");
}

TEST_F(WDatabaseTest, AnyOtherCloseLeavesScodeEmptyAndTheRestAsGiven)
{
    showActive(w);
    w.close();
    EXPECT_EQ(gs_find.scode, "");
    EXPECT_EQ(gs_find.sname, "  HOST\\KORVENT ");
    EXPECT_EQ(gs_find.stable, "MSS Microsoft SQL Server 6.x");
}

TEST_F(WDatabaseTest, EnterWalksTheEditsAndFunctionKeysInAnEditDoNothing)
{
    showActive(w);
    edit("sle_server")->setFocus();
    const char* walk[] = {"sle_database", "sle_user", "sle_code", "cb_f2"};
    for (const char* next : walk) {
        QTest::keyClick(focused(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(focusedName(), next);
    }
    edit("sle_user")->setFocus();
    QTest::keyClick(focused(), Qt::Key_F2);
    QTest::keyClick(focused(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(gs_find.scode, "");
    // On a button they act, whatever modifier is held.
    button("cb_esc")->setFocus();
    QTest::keyClick(focused(), Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(gs_find.scode, "1");
}

TEST_F(WDatabaseTest, AClickIntoEachEditTakesTheTypingThere)
{
    showActive(w);
    struct Case {
        const char* name;
        const char* typed;
        std::string* confirmed;
    } const cases[] = {
        {"sle_server", "HOST2", &gs_find.sname},
        {"sle_database", "Store2", &gs_find.svalue},
        {"sle_user", "cook", &gs_find.sfilter},
        {"sle_code", "pw2", &gs_find.sfield},
    };
    for (const Case& c : cases) {
        QLineEdit* field = edit(c.name);
        field->clear();
        testsupport::clickThroughWindow(*field);
        EXPECT_EQ(focusedName(), c.name);
        testsupport::typeToWindow(w.windowHandle(), c.typed);
    }
    testsupport::clickThroughWindow(*button("cb_f2"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(gs_find.scode, "1");
    for (const Case& c : cases)
        EXPECT_EQ(*c.confirmed, c.typed) << c.name;
}

TEST_F(WDatabaseTest, EnterOnCancelCancels)
{
    showActive(w);
    QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focusedName(), "cb_esc");
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(gs_find.sname, "");
}

namespace {

class WMsdeTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("QUILLET_PRODUCT_SITE", "https://dl.example.org:8443/", 1); }
    void TearDown() override { ::unsetenv("QUILLET_PRODUCT_SITE"); }
    QPushButton* button(const char* name) { return w.findChild<QPushButton*>(QString::fromUtf8(name)); }
    std::string installer() const { return shop.file("MSSqlSetup.exe"); }
    void saveInstaller() const
    {
        TempFolder::write(installer(), "#!/bin/sh\n");
        ::chmod(installer().c_str(), 0700);
    }

    TempFolder shop{"quillet-msde"};
    WorkingDirectory cwd{shop.path()};
    RecordingProcesses processes;
    wp::FixedScreen screen{wp::Environment{1024, 768}};
    w_msde w;
};

const std::string kDownload = "https://dl.example.org:8443/Dwn/MSSqlSetup.exe";

} // namespace

TEST_F(WMsdeTest, OpensCentredShowingTheDownloadAddressItCannotChange)
{
    showActive(w);
    EXPECT_EQ(w.geometryUnits(), (wp::UnitRect{1312, 1010, 2057, 1052}));
    auto* address = w.findChild<QLineEdit*>(QStringLiteral("sle_msde"));
    EXPECT_EQ(address->text().toStdString(), kDownload);
    EXPECT_FALSE(address->isEnabled());
    EXPECT_EQ(focusedName(), "cb_f2");
    const char* cycle[] = {"cb_esc", "cb_f6", "cb_f2"};
    for (const char* next : cycle) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_EQ(focusedName(), next);
    }
}

TEST_F(WMsdeTest, F2OpensTheSettingsAddressAndComesBackToTheShopFolder)
{
    showActive(w);
    w.findChild<QLineEdit*>(QStringLiteral("sle_msde"))->setText(QStringLiteral("https://elsewhere.example/"));
    TempFolder downloads{"quillet-downloads"};
    processes.onOpen = [&] { std::filesystem::current_path(downloads.path()); };
    QTest::keyClick(focused(), Qt::Key_F2);
    EXPECT_EQ(processes.opened, std::vector<std::string>{kDownload});
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(shop.path()));
    EXPECT_TRUE(processes.started.empty());
    EXPECT_TRUE(w.isVisible());
    // The browser saved the installer into the shop folder while it was away.
    processes.onOpen = [&] {
        std::filesystem::current_path(downloads.path());
        saveInstaller();
    };
    QTest::keyClick(focused(), Qt::Key_F2);
    EXPECT_EQ(processes.started, std::vector<std::string>{installer()});
    EXPECT_EQ(focusedName(), "cb_f2");
    // Present now: F2 installs without opening the address again.
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_EQ(processes.opened.size(), 2u);
    EXPECT_EQ(processes.started.size(), 2u);
    EXPECT_EQ(focusedName(), "cb_f2") << "Enter on a button presses it and moves nothing";
    EXPECT_TRUE(w.isVisible());
}

TEST_F(WMsdeTest, AnInstallerOthersMayWriteIsNotStarted)
{
    saveInstaller();
    ::chmod(installer().c_str(), 0777);
    showActive(w);
    QTest::keyClick(focused(), Qt::Key_F2);
    EXPECT_TRUE(processes.opened.empty());
    EXPECT_TRUE(processes.started.empty());
}

TEST_F(WMsdeTest, F6OpensTheDemonstrationAndEscCloses)
{
    showActive(w);
    processes.result = platform::process::OpenResult::NoOpener;
    QTest::keyClick(focused(), Qt::Key_F6);
    EXPECT_EQ(processes.opened,
        std::vector<std::string>{"https://dl.example.org:8443/Home/Czxx.aspx?splb=2001&spbm=CZ010001"});
    EXPECT_TRUE(w.isVisible());
    button("cb_esc")->setFocus();
    QTest::keyClick(focused(), Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
}
