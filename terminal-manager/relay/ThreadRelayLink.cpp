#include "ThreadRelayLink.h"

#include "TReadThread.h"

namespace tavrin {

ThreadRelayLink::ThreadRelayLink(TReadThread& thread)
    : m_thread(thread)
{
}

void ThreadRelayLink::SendReply(const std::string& frame) { m_thread.Steps().Cycle().SendReply(frame); }

void ThreadRelayLink::SendTextReply(std::string_view text) { m_thread.Steps().Cycle().SendTextReply(text); }

void ThreadRelayLink::SendCurrentPacket() { m_thread.Steps().Cycle().SendCurrentPacket(); }

int ThreadRelayLink::LayoutAnswerRows(const std::vector<TTwoFlds>& lines, TDcjXx& terminal)
{
    return m_thread.Steps().Cycle().LayoutAnswerRows(lines, terminal);
}

void ThreadRelayLink::SetTerminalLogin(int terminal, const std::string& waiterCode, const std::string& waiterName)
{
    m_thread.Steps().SetTerminalLogin(terminal, waiterCode, waiterName);
}

ThreadMessageQueue& ThreadRelayLink::Queue() { return m_thread.Queue(); }

} // namespace tavrin
