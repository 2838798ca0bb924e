#pragma once

// The polling cycle: every base station serves its terminals one after the other
// (poll, collect and acknowledge the request packets, hand the request on, send the
// reply packet by packet, each acknowledged), and the one polling thread works all
// ports in turn, one receive step at a time, so that a slow terminal on one port does
// not hold up the others.
//
// Every call here is made by the polling thread while it holds LinkLock, except
// WaitWhenIdle, which blocks and is made without it. The cycle decides nothing about
// requests: a completed request is for the thread's dispatch (TReadThread).

#include <string>
#include <string_view>
#include <vector>

#include "LinkRecords.h"

namespace tavrin {

class ThreadMessageQueue;

class PollingCycle {
public:
    explicit PollingCycle(ThreadMessageQueue& queue);

    void PollFirstTerminals();
    bool ReceivePoll();
    bool ProcessFrame();
    void HandleNoAnswer();
    void NextTerminal();
    void SendReply(const std::string& frame);
    void SendCurrentPacket();
    void SendTextReply(std::string_view text);
    int LayoutAnswerRows(const std::vector<TTwoFlds>& lines, TDcjXx& terminal);
    bool ContinueScreens();
    void ResetPortStates();

    TMComDcj& currentPortRecord() { return Ports.at(static_cast<std::size_t>(CurrentPort)); }
    TDcjXx& currentTerminal();

    // Blocks, without LinkLock, until a port has input or the nearest answer wait of a
    // port runs out, when the last receive step asked for the pass's pause.
    void WaitWhenIdle();

private:
    enum class AwaitedFrame { None, ReplyPacket, SingleFrame };

    bool ParseRequestFrame();
    void CheckReplyAck();
    void SendNextPacket();
    std::string BuildCurrentPacket(TDcjXx& terminal);
    void moveToNextPort();
    void requestIdleWait();
    std::string readByte();
    double nearestDeadline() const;
    AwaitedFrame& awaited(std::size_t port);

    ThreadMessageQueue& m_queue;
    bool m_idleWanted = false;
    double m_idleDeadline = 0;
    bool m_anyOpenPort = false;
    bool m_lastWaitWoke = false;
    bool m_byteSinceWait = false;
    bool m_quietPass = false;
    // What the frame a port waits to have acknowledged is: the acknowledgement of a
    // reply packet goes on with the screen, that of any other frame ends the exchange.
    std::vector<AwaitedFrame> m_awaited;
};

} // namespace tavrin
