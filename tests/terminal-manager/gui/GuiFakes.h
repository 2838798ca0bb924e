#pragma once

// Fakes of the main form's seams: a tray that can be clicked, message boxes that
// are recorded and answered, a host that records posts, a polling thread that
// records what it is told.

#include "terminal-manager/app/ScreenCapture.h"
#include "terminal-manager/gui/HostChannel.h"
#include "terminal-manager/gui/LoginDialogService.h"
#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/gui/PollingControl.h"
#include "terminal-manager/gui/TavrinApplication.h"
#include "terminal-manager/gui/TrayIconService.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"

#include "tests/support/WindowMouse.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace guitest {

// One application for the test program, deleted when the tests have ended.
class ApplicationEnvironment final : public ::testing::Environment {
public:
    void TearDown() override { delete QApplication::instance(); }
};

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "tavrin_gui_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        new QApplication(argc, argv);
        ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
    }
}

// tavrin's own application for a test program of pages, once.
inline void ensureTavrinApplication(const char* programName)
{
    static int argc = 1;
    static std::string name = programName;
    static char* argv[] = {name.data(), nullptr};
    if (!QApplication::instance()) {
        new tavrin::gui::TavrinApplication(argc, argv);
        ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
    }
}

class NoScreen final : public tavrin::ScreenCapture {
public:
    std::optional<std::string> captureJpeg(int) override { return std::nullopt; }
};

// A port record with terminals of these numbers.
inline tavrin::TMComDcj terminalPort(const std::string& name, const std::vector<std::string>& numbers)
{
    tavrin::TMComDcj record;
    record.PortName = name;
    for (const std::string& number : numbers) {
        tavrin::TDcjXx terminal;
        terminal.No = number;
        record.Terminals.push_back(terminal);
    }
    return record;
}

// Changes the table's port records as the polling thread or the list loading does it
// behind the form's back: records made from a copy of them (no line is open in these
// tests), changed, put in their place.
inline void changePorts(tavrin::TerminalTable& table, const std::function<void(std::vector<tavrin::TMComDcj>&)>& change)
{
    std::vector<tavrin::TMComDcj> ports;
    for (tavrin::TerminalTable::PortRecordCopy& copy : table.CopyPortRecords()) {
        tavrin::TMComDcj& record = ports.emplace_back();
        record.PortName = std::move(copy.PortName);
        record.TerminalIndex = copy.TerminalIndex;
        record.Terminals = std::move(copy.Terminals);
    }
    change(ports);
    table.ReplacePorts(std::move(ports));
}

class FakeTray final : public tavrin::gui::TrayIconService {
public:
    void add(const tavrin::TrayIconRecord& record) override
    {
        ++adds;
        shownNow = true;
        last = record;
    }
    void remove(const tavrin::TrayIconRecord&) override { shownNow = false; }
    bool shown() const override { return shownNow; }
    void setClickHandler(std::function<void()> handler) override { clicked = std::move(handler); }
    void click() { clicked(); }

    int adds = 0;
    bool shownNow = false;
    tavrin::TrayIconRecord last;
    std::function<void()> clicked;
};

// Records every box and answers it. A modal one is a real QMessageBox, run in a loop
// of its own and activated as the program's are, closed by a click on its OK as soon
// as it is up: what a box does to the focus and to the events around it happens as with the
// operator.
class RecordingBoxes final : public tavrin::gui::MessageBoxService {
public:
    tavrin::gui::MessageBoxButton show(const tavrin::gui::MessageBoxRequest& request) override
    {
        shown.push_back(request);
        if (modal) {
            QMessageBox box(QMessageBox::Information, QString(), QString(), QMessageBox::Ok);
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, &box, [&box] {
                if (box.isVisible())
                    testsupport::clickThroughWindow(*box.button(QMessageBox::Ok));
            });
            closer.start(10);
            box.exec();
        }
        return answer;
    }
    std::vector<tavrin::gui::MessageBoxRequest> shown;
    tavrin::gui::MessageBoxButton answer = tavrin::gui::MessageBoxButton::Ok;
    bool modal = false;
};

struct Post {
    std::uint32_t message;
    std::int64_t wParam;
    std::int64_t lParam;
    bool operator==(const Post&) const = default;
};

class FakeHost final : public tavrin::gui::HostChannel {
public:
    std::int64_t hostWindow() const override { return host; }
    void setHostWindow(std::int64_t handle) override { host = handle; }
    std::int64_t ownWindow() const override { return own; }
    bool postToHost(std::uint32_t message, std::int64_t wParam, std::int64_t lParam) override
    {
        if (host == 0)
            return false;
        posts.push_back({message, wParam, lParam});
        return true;
    }
    std::int64_t host = 4242;
    std::int64_t own = 777;
    std::vector<Post> posts;
};

struct PollingRecord {
    bool started = false;
    bool paused = false;
    int pauses = 0;
    int resumes = 0;
    bool shut = false;
    std::vector<tavrin::ThreadMessage> messages;
};

class FakePolling final : public tavrin::gui::PollingControl {
public:
    explicit FakePolling(PollingRecord& record)
        : m_record(record)
    {
    }
    void start() override { m_record.started = true; }
    void pause() override
    {
        m_record.paused = true;
        ++m_record.pauses;
    }
    void resume() override
    {
        m_record.paused = false;
        ++m_record.resumes;
    }
    bool paused() const override { return m_record.paused; }
    void postThreadMessage(const tavrin::ThreadMessage& message) override { m_record.messages.push_back(message); }
    bool shutdown(double) override
    {
        m_record.shut = true;
        return true;
    }

private:
    PollingRecord& m_record;
};

class FakeLogin final : public tavrin::gui::LoginDialogService {
public:
    bool runModal() override
    {
        ++runs;
        return false;
    }
    bool isOpen() const override { return open; }
    void loginAnswered() override { ++answers; }
    void loginAnsweredWithoutDialog() override { ++answersWithoutDialog; }
    int runs = 0;
    bool open = false;
    int answers = 0;
    int answersWithoutDialog = 0;
};

} // namespace guitest
