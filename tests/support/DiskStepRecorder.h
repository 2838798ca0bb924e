#pragma once

// Records the steps by which platform/fs puts files on the disk (flushes and
// renames) while the recorder lives, for tests of a writer's flush policy.

#include "platform/fs/AtomicFile.h"

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class DiskStepRecorder : public platform::fs::DiskStepObserver {
public:
    struct Step {
        platform::fs::DiskStep kind;
        std::string path;
        bool operator==(const Step&) const = default;
    };

    DiskStepRecorder() { platform::fs::observeDiskSteps(this); }
    ~DiskStepRecorder() override { platform::fs::observeDiskSteps(nullptr); }
    DiskStepRecorder(const DiskStepRecorder&) = delete;
    DiskStepRecorder& operator=(const DiskStepRecorder&) = delete;

    void step(platform::fs::DiskStep kind, const std::string& path) override
    {
        std::lock_guard lock(m_mutex);
        m_steps.push_back({kind, path});
    }
    std::vector<Step> steps()
    {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_steps.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<Step> m_steps;
};

// "flush <path>", "rename <path>", "folder <path>": readable in a failure message.
inline std::string describe(const std::vector<DiskStepRecorder::Step>& steps)
{
    std::string text;
    for (const auto& step : steps) {
        switch (step.kind) {
        case platform::fs::DiskStep::FileFlushed:
            text += "flush ";
            break;
        case platform::fs::DiskStep::Renamed:
            text += "rename ";
            break;
        case platform::fs::DiskStep::FolderFlushed:
            text += "folder ";
            break;
        }
        text += step.path + "\n";
    }
    return text;
}

} // namespace testsupport
