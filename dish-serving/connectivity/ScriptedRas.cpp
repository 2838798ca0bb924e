#include "dish-serving/connectivity/ScriptedRas.h"

#include "platform/winmsg/Messaging.h"

namespace quillet {

std::uint32_t ScriptedRas::dial(const os_rasdialparms& parameters, std::uint32_t notifierType,
    platform::winmsg::WindowHandle notifier, std::uint32_t& connection)
{
    m_dials.push_back(Dial{parameters, notifierType, notifier});
    if (m_dialCode != 0)
        return m_dialCode;
    connection = m_dialHandle;
    if (m_poster.joinable())
        m_poster.join();
    if (m_folder)
        m_poster = std::thread([folder = *m_folder, message = m_message, steps = m_progress, notifier] {
            for (const Progress& step : steps)
                platform::winmsg::postMessage(folder, notifier,
                    platform::winmsg::Message{
                        message, static_cast<std::int64_t>(step.state), static_cast<std::int64_t>(step.error)});
        });
    return 0;
}

ScriptedRas::~ScriptedRas()
{
    if (m_poster.joinable())
        m_poster.join();
}

std::uint32_t ScriptedRas::getConnectStatus(std::uint32_t connection, os_rasstatus& status)
{
    m_statusCalls.push_back(connection);
    std::optional<Progress> answer = Progress{kRasConnected, 0};
    if (!m_status.empty()) {
        answer = m_status.front();
        m_status.pop_front();
    }
    if (!answer)
        return 632; // the record is left as it was
    status.rasconnstatus = answer->state;
    status.uerror = answer->error;
    return 0;
}

std::uint32_t ScriptedRas::hangUp(std::uint32_t connection)
{
    m_hangUps.push_back(connection);
    return 0;
}

} // namespace quillet
