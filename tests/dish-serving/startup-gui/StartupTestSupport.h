#pragma once

// What the tests of quillet's start-up windows share: a working directory of the
// test's own, a process service that records instead of running, and windows shown
// active on the offscreen screen.

#include "platform/process/Processes.h"
#include "window-platform/gui/Seam.h"
#include "window-platform/gui/Window.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace startup_test {

// Changes into a folder for the object's lifetime.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& path)
        : m_previous(std::filesystem::current_path())
    {
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory()
    {
        std::error_code error;
        std::filesystem::current_path(m_previous, error);
    }

private:
    std::filesystem::path m_previous;
};

class RecordingProcesses : public platform::process::Processes {
public:
    RecordingProcesses()
        : m_install(*this)
    {
    }
    platform::process::StartResult startProgram(const std::string& path, const std::vector<std::string>&) override
    {
        started.push_back(path);
        return platform::process::StartResult::Started;
    }
    platform::process::OpenResult openAddress(const std::string& address) override
    {
        opened.push_back(address);
        if (onOpen)
            onOpen();
        return result;
    }

    std::vector<std::string> started;
    std::vector<std::string> opened;
    std::function<void()> onOpen;
    platform::process::OpenResult result = platform::process::OpenResult::Opened;

private:
    wp::ScopedInstall<platform::process::Processes> m_install;
};

inline void showActive(wp::Window& window)
{
    window.openWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

inline QWidget* focused() { return QApplication::focusWidget(); }

inline std::string focusedName() { return focused() ? focused()->objectName().toStdString() : "(none)"; }

} // namespace startup_test
