// tavrin's own set-up and loop (runTavrin, what main calls) in this process under
// the offscreen platform, with the test host and a base station on a pty: the
// trace memo as the program wires it.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "terminal-manager/db/QueryFunctions.h"
#include "terminal-manager/db/SqlByName.h"
#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/gui/TfPrintForm.h"
#include "tests/peers/basestation/BaseStationPeer.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/support/MocyInstance.h"
#include "tests/support/WindowMouse.h"
#include "tests/terminal-manager/gui/TavrinRun.h"

namespace {

using tavrintest::onMainThread;

tavrin::gui::TMainFrm* mainForm() { return tavrintest::topLevel<tavrin::gui::TMainFrm>(); }

} // namespace

TEST(TavrinProgram, ReceivedLogInShowsInTheTraceMemoWithItsPasswordMasked)
{
    tavrintest::ProgramFolder dir("tavrin_program");
    {
        host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange());
        ASSERT_NE(host.handle(), 0);
        ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "基站", "lines": ["1主机Com1"]})"));
        ASSERT_TRUE(host.call(R"({"cmd": "write", "name": "点菜机", "lines": ["003 大厅 1"]})"));
        ASSERT_TRUE(host.call(R"({"cmd": "answers", "table": {"DL   003": ["1xBOSS"]}})"));
        peers::BaseStationPeer station;
        ASSERT_TRUE(station.writePortMap(dir.path().string(), "Com1"));
        station.setTerminal(3, {});

        QString memoText;
        std::atomic<bool> traced{false};
        bool printFormHidden = false;
        std::thread driver([&] {
            if (!host.waitEvent("announced", 20000))
                return;
            // The form shown with its trace in view, as the operator would have it.
            onMainThread([&] {
                printFormHidden = tavrin::gui::fPrintForm && !tavrin::gui::fPrintForm->isVisible();
                tavrin::gui::TMainFrm* form = mainForm();
                form->show();
                testsupport::clickThroughWindow(*form->findChild<QPushButton*>(QStringLiteral("sbListState")));
            });
            // Terminal data, waiter A001, password "pass1234".
            station.queueRequest(3, 29, "0000000001A001pass1234");
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!traced && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                onMainThread([&] {
                    memoText = mainForm()->findChild<QPlainTextEdit*>(QStringLiteral("Memo_rx"))->toPlainText();
                    for (const QString& line : memoText.split(u'\n'))
                        traced = traced
                            || (line.startsWith(QStringLiteral("0003FC1DE2"))
                                && line.endsWith(QStringLiteral("RxCom1")));
                });
            }
            onMainThread([] { mainForm()->close(); });
        });
        int status = dir.run(host.handle());
        driver.join();
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(printFormHidden) << "the print form is made at start and never shown";
        EXPECT_EQ(tavrin::gui::fPrintForm, nullptr);
        ASSERT_TRUE(traced) << memoText.toStdString();

        std::string login;
        for (const QString& line : memoText.split(u'\n'))
            if (line.startsWith(QStringLiteral("0003FC1DE2")) && line.endsWith(QStringLiteral("RxCom1")))
                login = line.toStdString();
        // 00 03 FC 1D E2 N 01 01, the terminal data and the waiter in clear, the rest masked.
        const std::string clear = "0003FC1DE2"
                                  "18"
                                  "0101"
                                  "30303030303030303031"
                                  "41303031";
        EXPECT_EQ(login.substr(0, clear.size()), clear) << login;
        EXPECT_EQ(login.find("7061737331323334"), std::string::npos) << login; // "pass1234"
        EXPECT_NE(login.find("****************"), std::string::npos) << login;
        EXPECT_TRUE(login.ends_with("FF RxCom1")) << login;
    }
}

TEST(TavrinProgram, ReachesItsDatabaseThroughTheSettingsFileBesideIt)
{
    testsupport::MocyInstance mocy;
    ASSERT_TRUE(mocy.ready()) << mocy.error();
    tavrintest::ProgramFolder dir("tavrin_program_db");
    std::filesystem::copy_file(mocy.iniPath(), dir.path() / "tavrin-database.ini");
    host_peer::HostPeerProcess host(HOST_PEER_SCRIPT, dir.messageFolder(), dir.exchange());
    ASSERT_NE(host.handle(), 0);
    bool mainDatabase = false;
    bool connectedBefore = true;
    bool queried = false;
    std::thread driver([&] {
        if (!host.waitEvent("announced", 20000))
            return;
        onMainThread([&] {
            tavrin::gui::TMainFrm* form = mainForm();
            mainDatabase = tavrin::db::MainDatabase() == &form->Db();
            connectedBefore = form->Db().connected();
            tavrin::db::Query stations;
            queried = tavrin::db::OpenQuery(stations, tavrin::db::SqlByName(platform::text::utf8ToGbk("CX无线基站")));
            form->close();
        });
    });
    int status = dir.run(host.handle());
    driver.join();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(mainDatabase);
    EXPECT_FALSE(connectedBefore) << "nothing connects before a page uses the database";
    EXPECT_TRUE(queried) << "server, database and password from tavrin-database.ini";
}
