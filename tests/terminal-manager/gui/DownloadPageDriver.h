#pragma once

// The download page of a runTavrin run as the operator works it, from the test's
// driver thread: the host's code 12 brings the page up, a click on the terminal's
// node in the tree and on the category boxes picks what goes, the start button
// starts and, while the download runs, stops it. Every look and every click runs on
// the program's main thread; clicks go to the form's window at a point, and Qt
// decides the widget, as with a real mouse.

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "platform/text/Gbk.h"
#include "terminal-manager/gui/StatusGridWidget.h"
#include "terminal-manager/gui/TMainFrm.h"
#include "tests/peers/host/HostPeerProcess.h"
#include "tests/support/WindowMouse.h"
#include "tests/terminal-manager/gui/TavrinRun.h"

namespace tavrintest {

inline tavrin::gui::TMainFrm* mainForm() { return topLevel<tavrin::gui::TMainFrm>(); }

// The form's child of that class and object name; main thread only.
template <typename T> T* named(const char* name)
{
    tavrin::gui::TMainFrm* form = mainForm();
    return form ? form->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// Waits on the test's thread until the check, run on the main thread, holds.
template <typename Check> bool waitOnMainThread(Check check, int boundMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (std::chrono::steady_clock::now() < deadline) {
        bool holds = false;
        if (!onMainThread([&] { holds = check(); }))
            return false;
        if (holds)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The host's code 12 brings up the download page with its one station's one terminal.
inline bool openDownloadPage(host_peer::HostPeerProcess& host)
{
    return host.call(R"({"cmd": "command", "code": 12})")
        && waitOnMainThread(
            [] {
                auto* pages = named<QTabWidget>("PControl");
                auto* tree = named<QTreeWidget>("Tv_Down");
                return mainForm()->isVisible() && pages
                    && pages->currentWidget()->objectName() == QStringLiteral("tsUnload") && tree
                    && tree->topLevelItemCount() == 1 && tree->topLevelItem(0)->childCount() == 1;
            },
            20000);
}

inline bool startButtonReads(const char* utf8)
{
    return named<QPushButton>("bbtnXc")->text() == QString::fromUtf8(utf8);
}

// Picks the terminal and the category boxes and presses start: true once the button
// says the download runs.
inline bool startDownload(std::initializer_list<const char*> categoryBoxes)
{
    onMainThread([categoryBoxes] {
        auto* tree = named<QTreeWidget>("Tv_Down");
        QTreeWidgetItem* node = tree->topLevelItem(0)->child(0);
        testsupport::clickThroughWindow(*tree->viewport(), tree->visualItemRect(node).center());
        for (const char* box : categoryBoxes)
            testsupport::clickThroughWindow(*named<QCheckBox>(box));
        testsupport::clickThroughWindow(*named<QPushButton>("bbtnXc"));
    });
    return waitOnMainThread([] { return startButtonReads("停止\n下传"); }, 5000);
}

// The start button pressed again while the download runs: the stop.
inline void stopDownload()
{
    onMainThread([] { testsupport::clickThroughWindow(*named<QPushButton>("bbtnXc")); });
}

// Until the terminal's row shows `utf8` and the button is back to start (the download
// is over); `shown` keeps the row's last text.
inline bool downloadEndsWith(const char* utf8, std::string& shown, int boundMs)
{
    return waitOnMainThread(
        [&] {
            shown = platform::text::gbkToUtf8(
                named<tavrin::gui::StatusGridWidget>("sgSendCpSys")->cell(1, 1).value_or(""));
            return shown == utf8 && startButtonReads("开始\n下传");
        },
        boundMs);
}

} // namespace tavrintest
