#pragma once

// The relay's view of the polling thread: its cycle's reply senders, its log-in
// bookkeeping and its message queue. Created once the thread exists and handed to
// the relay with TTransTxt::attachLink.

#include "IRelayLink.h"

namespace tavrin {

class TReadThread;

class ThreadRelayLink final : public IRelayLink {
public:
    explicit ThreadRelayLink(TReadThread& thread);

    void SendReply(const std::string& frame) override;
    void SendTextReply(std::string_view text) override;
    void SendCurrentPacket() override;
    int LayoutAnswerRows(const std::vector<TTwoFlds>& lines, TDcjXx& terminal) override;
    void SetTerminalLogin(int terminal, const std::string& waiterCode, const std::string& waiterName) override;
    ThreadMessageQueue& Queue() override;

private:
    TReadThread& m_thread;
};

} // namespace tavrin
