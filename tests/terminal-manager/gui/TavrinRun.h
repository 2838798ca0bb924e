#pragma once

// What the tests of runTavrin (tavrin's own set-up and loop, in the test's process)
// share: the program's folder with its TXT and message folder, the run itself with
// the host's handle as its argument, and reaching the program's main thread (and
// closing its form) from the test's driver thread.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QWidget>

#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/gui/TavrinProgram.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "tests/support/TempFolder.h"

namespace tavrintest {

// The program's folder, a temporary folder of the test's own: TXT, the message
// folder (owner only) and the named events, set for the program. Removed with
// everything in it by the destructor.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::string& stem)
        : m_temp(stem)
        , m_path(m_temp.path())
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_path / "TXT");
        fs::create_directories(m_path / "msg");
        fs::permissions(m_path / "msg", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("WINMSG_DIR", messageFolder().c_str(), 1);
        ::setenv("NAMED_EVENT_DIR", (m_path / "events").c_str(), 1);
        tavrin::setProgramPath(program());
    }
    ~ProgramFolder() { tavrin::setProgramPath(""); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string program() const { return (m_path / "tavrin").string(); }
    std::string exchange() const { return (m_path / "TXT").string(); }
    std::string messageFolder() const { return (m_path / "msg").string(); }

    // runTavrin as the host starts the program: its window handle the one argument.
    int run(int hostHandle) const
    {
        std::string name = program();
        std::string handle = std::to_string(hostHandle);
        char* argv[] = {name.data(), handle.data(), nullptr};
        return tavrin::gui::runTavrin(2, argv);
    }

private:
    testsupport::TempFolder m_temp;
    std::filesystem::path m_path;
};

// The first top-level widget of that class; main thread only.
template <typename T> T* topLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(widget))
            return found;
    return nullptr;
}

// Runs `task` on the program's main thread, in whatever loop runs there, and waits
// for it; false when the application is gone.
template <typename Task> bool onMainThread(Task task)
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QMetaObject::invokeMethod(app, task, Qt::BlockingQueuedConnection);
}

// Closes the program's main form from the driver thread, which ends the run.
inline void closeMainForm()
{
    onMainThread([] { topLevel<tavrin::gui::TMainFrm>()->close(); });
}

} // namespace tavrintest
