#include "terminal-manager/link/ThreadLines.h"

#include "platform/event/NamedEvent.h"
#include "terminal-manager/link/TerminalTable.h"

namespace tavrin {

ThreadLines::ThreadLines(const TerminalTable& table)
    : m_table(table)
{
}

ThreadLines::~ThreadLines() = default;

double ThreadLines::WaitTime() const { return m_table.WaitTime(); }

} // namespace tavrin
