#pragma once

// What the relay needs of the polling side: the reply senders of the polling cycle,
// the log-in bookkeeping of the polling thread, and the thread's message queue that
// the answer waits take. Every call except Queue() is made holding LinkLock and
// works on the current terminal of the current port. ThreadRelayLink is the real
// one; tests put a recording fake in its place.

#include <string>
#include <string_view>
#include <vector>

#include "LinkRecords.h"

namespace tavrin {

class ThreadMessageQueue;

class IRelayLink {
public:
    virtual ~IRelayLink() = default;
    virtual void SendReply(const std::string& frame) = 0;
    virtual void SendTextReply(std::string_view text) = 0;
    virtual void SendCurrentPacket() = 0;
    virtual int LayoutAnswerRows(const std::vector<TTwoFlds>& lines, TDcjXx& terminal) = 0;
    virtual void SetTerminalLogin(int terminal, const std::string& waiterCode, const std::string& waiterName) = 0;
    virtual ThreadMessageQueue& Queue() = 0;
};

} // namespace tavrin
