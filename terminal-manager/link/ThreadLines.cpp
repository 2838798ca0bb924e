#include "terminal-manager/link/ThreadLines.h"

#include "platform/event/NamedEvent.h"

namespace tavrin {

ThreadLines::ThreadLines(const std::atomic<double>& waitTime)
    : WaitTime(waitTime)
{
}

ThreadLines::~ThreadLines() = default;

} // namespace tavrin
