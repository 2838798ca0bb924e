#include "ThreadRelayLink.h"

#include "TReadThread.h"

namespace tavrin {

ThreadRelayLink::ThreadRelayLink(TReadThread& thread)
    : m_thread(thread)
{
}

void ThreadRelayLink::SendReply(const std::string& frame) { m_thread.Cycle().SendReply(frame); }

void ThreadRelayLink::SendTextReply(std::string_view text) { m_thread.Cycle().SendTextReply(text); }

void ThreadRelayLink::SendCurrentPacket() { m_thread.Cycle().SendCurrentPacket(); }

int ThreadRelayLink::LayoutAnswerRows(const std::vector<TTwoFlds>& lines, TDcjXx& terminal)
{
    return m_thread.Cycle().LayoutAnswerRows(lines, terminal);
}

void ThreadRelayLink::SetTerminalLogin(int terminal, const std::string& waiterCode, const std::string& waiterName)
{
    m_thread.SetTerminalLogin(terminal, waiterCode, waiterName);
}

ThreadMessageQueue& ThreadRelayLink::Queue() { return m_thread.Queue(); }

} // namespace tavrin
