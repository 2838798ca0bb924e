#pragma once

// A scripted dial-up service for tests: it records every dial record and hang-up,
// answers dials with scripted codes and handles, status calls with scripted records
// (or a failing call that leaves the record alone), and plays a dial's progress as
// (state, error) pairs posted to the notifier window under a message number.

#include "dish-serving/connectivity/RasApi.h"

#include "platform/winmsg/MessageFolder.h"

#include <deque>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace quillet {

class ScriptedRas final : public RasApi {
public:
    ScriptedRas() = default;
    ~ScriptedRas() override;
    ScriptedRas(const ScriptedRas&) = delete;
    ScriptedRas& operator=(const ScriptedRas&) = delete;

    struct Dial {
        os_rasdialparms parameters;
        std::uint32_t notifierType = 0;
        platform::winmsg::WindowHandle notifier = platform::winmsg::NoWindow;
    };
    struct Progress {
        std::uint32_t state = 0;
        std::uint32_t error = 0;
    };

    // Dials answer `code` and hand out `handle` (only when the code is 0).
    void setDialAnswer(std::uint32_t code, std::uint32_t handle)
    {
        m_dialCode = code;
        m_dialHandle = handle;
    }
    // After a successful dial, each step is posted to the notifier under `message`, in
    // order, from a thread of the fake's own (as the progress of a real dial arrives later).
    void setProgress(const platform::winmsg::MessageFolder& folder, std::uint32_t message, std::vector<Progress> steps)
    {
        m_folder.emplace(folder);
        m_message = message;
        m_progress = std::move(steps);
    }
    // The next status calls fill in these (state, error); an empty answer is a failing
    // call that leaves the record untouched. When the script runs out: connected.
    void queueStatus(std::optional<Progress> answer) { m_status.push_back(answer); }

    const std::vector<Dial>& dials() const { return m_dials; }
    const std::vector<std::uint32_t>& hangUps() const { return m_hangUps; }
    const std::vector<std::uint32_t>& statusCalls() const { return m_statusCalls; }

    std::uint32_t dial(const os_rasdialparms& parameters, std::uint32_t notifierType,
        platform::winmsg::WindowHandle notifier, std::uint32_t& connection) override;
    std::uint32_t getConnectStatus(std::uint32_t connection, os_rasstatus& status) override;
    std::uint32_t hangUp(std::uint32_t connection) override;

private:
    std::uint32_t m_dialCode = 0;
    std::uint32_t m_dialHandle = 1;
    std::optional<platform::winmsg::MessageFolder> m_folder;
    std::uint32_t m_message = 0;
    std::vector<Progress> m_progress;
    std::deque<std::optional<Progress>> m_status;
    std::vector<Dial> m_dials;
    std::vector<std::uint32_t> m_hangUps;
    std::vector<std::uint32_t> m_statusCalls;
    std::thread m_poster;
};

} // namespace quillet
