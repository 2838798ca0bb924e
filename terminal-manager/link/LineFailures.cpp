#include "terminal-manager/link/LineFailures.h"

#include "terminal-manager/link/AssertLog.h"

namespace tavrin {

void LineFailures::Failed(const platform::serial::Port& port, const std::string& message, int location)
{
    Logged& logged = m_logged[&port];
    if (logged.message == message)
        return;
    logged = {message, location};
    AssertLog(message, "MultCom_Operate", location);
}

void LineFailures::Worked(const platform::serial::Port& port, int location)
{
    auto found = m_logged.find(&port);
    if (found != m_logged.end() && found->second.location == location)
        m_logged.erase(found);
}

void LineFailures::ForgetAll() { m_logged.clear(); }

} // namespace tavrin
