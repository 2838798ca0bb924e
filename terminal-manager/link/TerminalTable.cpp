#include "terminal-manager/link/TerminalTable.h"

#include "platform/event/NamedEvent.h"

namespace tavrin {

TerminalTable::TerminalTable() = default;

TerminalTable::~TerminalTable() = default;

std::vector<std::string> TerminalTable::PortNames()
{
    std::vector<std::string> names;
    std::lock_guard guard(LinkLock);
    for (const TMComDcj& port : Ports)
        names.push_back(port.PortName);
    return names;
}

void TerminalTable::ReplacePorts(std::vector<TMComDcj> ports)
{
    {
        std::lock_guard guard(LinkLock);
        Ports.swap(ports);
    }
    // The old records go without the lock: the last handle of a port closes its line,
    // and a close can wait for output that a stalled line never takes.
    ports.clear();
}

} // namespace tavrin
