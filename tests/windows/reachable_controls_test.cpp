// Every window of quillet, ormsby and tavrin, built as its program builds it and shown on
// the offscreen screen: a click at the centre of each visible, enabled control that takes
// input (a drop-down list at its closed box) lands on that control, as Qt finds the
// widget on top at that point.

#include "tests/dish-serving/pass/PassDatabase.h"
#include "tests/terminal-manager/gui/GuiFakes.h"
#include "tests/terminal-manager/mail/FakeMessageDatabase.h"

#include "tests/support/WindowMouse.h"

#include "database-tool/gui/ormsby.h"
#include "dish-serving/pass/w_cc_main.h"
#include "dish-serving/pass/w_cc_xfmm.h"
#include "dish-serving/pass/w_mess.h"
#include "dish-serving/pass/w_xt_gqxx.h"
#include "dish-serving/pass/w_yesno.h"
#include "dish-serving/startup-gui/w_database.h"
#include "dish-serving/startup-gui/w_msde.h"
#include "dish-serving/startup/Globals.h"

#include "window-platform/gui/Environment.h"
#include "window-platform/gui/MessageBoxes.h"
#include "window-platform/gui/SimpleControls.h"

#include "platform/clock/Clock.h"
#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/gui/TPrinter_Set0.h"
#include "terminal-manager/gui/TRecEmailFrm.h"
#include "terminal-manager/gui/TfPrintForm.h"
#include "terminal-manager/gui/Tlogin.h"
#include "terminal-manager/gui/Tlogin_mmxg0.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/relay/TxtLists.h"

#include "tests/support/TempFolder.h"

#include <QTabWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tavrin;
using namespace tavrin::gui;

// Checks one shown state of a window: `state` says which, for the report.
using Check = std::function<void(QWidget& window, const std::string& state)>;

class ReachableControls : public pass_test::PassDatabase {
protected:
    void SetUp() override
    {
        PassDatabase::SetUp();
        quillet::gs_infile = path("SETUP.CFG");
        quillet::gs_find = {};
        dish("C001", "01");
        openOrderWithLine("A1", "001");
        guitest::ensureApplication();
        setProgramPath(m_folder / "tavrin");
        InitTxtFolder();
    }
    void TearDown() override
    {
        setProgramPath("");
        PassDatabase::TearDown();
    }

    // Shows a window built by `make`, active, and checks it as it opens.
    template <typename W> static void opened(const Check& check, std::function<std::unique_ptr<W>()> make)
    {
        std::unique_ptr<W> window = make();
        show(*window);
        check(*window, "open");
    }
    static void show(QWidget& window)
    {
        if (auto* programWindow = dynamic_cast<wp::Window*>(&window))
            programWindow->openWindow();
        else
            window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void tavrinMainForm(const Check& check)
    {
        TerminalTable table;
        MainFormServices services{table, m_tray, m_boxes, m_host, &m_login, {}, {}, m_folder / "tavrin.dat"};
        services.loadStationsAndTerminals = [&table] {
            table.ReplacePorts({guitest::terminalPort("Com1", {"001", "005"})});
        };
        services.createPollingThread = [this] { return std::make_unique<guitest::FakePolling>(m_polling); };
        TMainFrm form(services);
        form.InitMainForm();
        show(form);
        auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PControl"));
        ASSERT_NE(pages, nullptr);
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            check(form, "page " + pages->widget(page)->objectName().toStdString());
        }
        form.StopPollingThread();
    }

    wp::FixedScreen m_screen{wp::Environment{1024, 768}};
    wp::ScriptedMessageBoxes m_quilletBoxes;
    testsupport::TempFolder m_folder;
    guitest::FakeTray m_tray;
    guitest::RecordingBoxes m_boxes;
    guitest::FakeHost m_host;
    guitest::FakeLogin m_login;
    guitest::PollingRecord m_polling;
    mailtest::FakeMessageDatabase m_mail;
    platform::clock::FakeClock m_clock;
};

} // namespace

TEST_F(ReachableControls, EveryInputControlOfEveryWindowIsWhatAClickAtItsCentreFinds)
{
    struct Screen {
        const char* program;
        const char* window;
        std::function<void(const Check&)> show;
        bool hasInput = true; // the notice and the print form only show
    };
    const Screen screens[] = {
        {"quillet", "w_cc_main",
            [](const Check& check) {
                quillet::w_cc_main w;
                show(w);
                check(w, "open");
                w.timer();
                check(w, "after the first tick");
                for (wp::RadioButton* view : {w.rb_2, w.rb_4, w.rb_1}) {
                    testsupport::clickThroughWindow(*view);
                    check(w, "view " + view->name());
                }
            }},
        {"quillet", "w_cc_xfmm",
            [](const Check& check) {
                opened<quillet::w_cc_xfmm>(check, [] { return std::make_unique<quillet::w_cc_xfmm>(); });
            }},
        {"quillet", "w_xt_gqxx",
            [](const Check& check) {
                opened<quillet::w_xt_gqxx>(check, [] { return std::make_unique<quillet::w_xt_gqxx>(); });
            }},
        {"quillet", "w_yesno",
            [](const Check& check) {
                quillet::gs_find.sname = "需要进行登记出品吗?";
                quillet::gs_find.sfilter = "已出品";
                quillet::gs_find.wtitle = "未出品";
                opened<quillet::w_yesno>(check, [] { return std::make_unique<quillet::w_yesno>(); });
            }},
        {"quillet", "w_mess",
            [](const Check& check) {
                quillet::gs_find.sname = "清蒸鱼 出品登记成功!!!";
                opened<quillet::w_mess>(check, [] { return std::make_unique<quillet::w_mess>(); });
            },
            false},
        {"quillet", "w_database",
            [](const Check& check) {
                quillet::gs_find.sname = "HOST\\KORVENT";
                opened<quillet::w_database>(check, [] { return std::make_unique<quillet::w_database>(); });
            }},
        {"quillet", "w_msde",
            [](const Check& check) {
                opened<quillet::w_msde>(check, [] { return std::make_unique<quillet::w_msde>(); });
            }},
        {"ormsby", "w_main",
            [](const Check& check) {
                ormsby::Application ormsby;
                ormsby.create();
                ormsby.open("");
                ASSERT_NE(ormsby.mainWindow(), nullptr);
                ormsby.mainWindow()->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(ormsby.mainWindow()));
                check(*ormsby.mainWindow(), "open");
                ormsby.destroy();
            }},
        {"tavrin", "TMainFrm", [this](const Check& check) { tavrinMainForm(check); }},
        {"tavrin", "Tlogin",
            [this](const Check& check) {
                opened<Tlogin>(check, [this] {
                    return std::make_unique<Tlogin>(Tlogin::Services{m_host, m_boxes, m_clock, [] {}});
                });
            }},
        {"tavrin", "Tlogin_mmxg0",
            [this](const Check& check) {
                opened<Tlogin_mmxg0>(
                    check, [this] { return std::make_unique<Tlogin_mmxg0>(m_boxes, db::DatabaseSettings{}, "0001"); });
            }},
        {"tavrin", "TPrinter_Set0",
            [this](const Check& check) {
                opened<TPrinter_Set0>(
                    check, [this] { return std::make_unique<TPrinter_Set0>(m_folder / "tavrin.dat"); });
            }},
        {"tavrin", "TRecEmailFrm",
            [this](const Check& check) {
                m_mail.rows = {{"1", "200", "003", "a", "0"}, {"2", "001", "005", "b", "1"}};
                for (MailboxTag tag : {MailboxTag::Outbox, MailboxTag::Inbox})
                    opened<TRecEmailFrm>(
                        check, [this, tag] { return std::make_unique<TRecEmailFrm>(tag, m_mail, m_boxes); });
            }},
        {"tavrin", "TfPrintForm",
            [](const Check& check) { opened<TfPrintForm>(check, [] { return std::make_unique<TfPrintForm>(); }); },
            false},
    };
    for (const Screen& screen : screens) {
        int states = 0;
        screen.show([&](QWidget& window, const std::string& state) {
            ++states;
            int controls = 0;
            EXPECT_EQ(testsupport::coveredControls(window, &controls), std::vector<std::string>{})
                << screen.program << " " << screen.window << " (" << state << "): controls under another widget";
            EXPECT_EQ(controls > 0, screen.hasInput) << screen.window << " (" << state << "): input controls";
        });
        EXPECT_GT(states, 0) << screen.window;
    }
}
