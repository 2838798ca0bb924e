#pragma once

// The polling cycle: every base station serves its terminals one after the other
// (poll, collect and acknowledge the request packets, hand the request on, send the
// reply packet by packet, each acknowledged), and the one polling thread works all
// ports in turn, one receive step at a time, so that a slow terminal on one port does
// not hold up the others.
//
// The cycle never touches a line while the table's lock is held. A receive step is
// three calls: PrepareReceive under the lock copies what the read needs, ReadPlanned
// reads the line without it, ReceivePoll under the lock takes the byte in. Frames the
// cycle sends while it holds the lock are kept in order and go out at the next
// FlushWrites, which the polling thread calls without the lock before it reads a line
// again or waits. No write waits for a line: what a line does not take at once waits
// for its port in the thread's PendingOutput (ThreadLines), the port is passed over
// meanwhile, and the frame's answer wait starts once the line has taken its last
// byte. Every call that takes the table's records is made by the polling thread
// holding the table's LinkLock (the records come from its guard); ReadPlanned,
// FlushWrites, RecordDoneWrites and WaitWhenIdle are made without it, and the last
// three take it themselves. The cycle decides nothing about requests: a completed
// request is for the thread's dispatch (PollingSteps). The cycle works on the table
// and the lines it is given and keeps no record of its own beyond what each port
// waits to have acknowledged.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/link/ThreadLines.h"

namespace tavrin {

class ThreadMessageQueue;

class PollingCycle {
public:
    using Records = TerminalTable::Records;

    PollingCycle(TerminalTable& table, ThreadLines& lines, ThreadMessageQueue& queue);

    // What a receive step reads: nothing (the step has been dealt with), or one byte
    // from the current port's line.
    struct ReceivePlan {
        bool read = false;
        int port = -1;
        PortHandle handle;
        double lastActivity = 0;
        double waitTime = 0; // the answer wait in force
        // The pass after a wait reads a port it did not find ready only once the
        // port's answer wait is over.
        bool quiet = false;
        bool outputWaiting = false; // the port's last frame still waits for its line
    };
    struct Received {
        std::string byte; // empty: nothing came
        bool expired = false; // nothing came and the answer wait had run out
    };

    void PollFirstTerminals(Records& records);
    ReceivePlan PrepareReceive(Records& records);
    Received ReadPlanned(const ReceivePlan& plan);
    // True once the byte completes a frame.
    bool ReceivePoll(Records& records, const ReceivePlan& plan, const Received& received);
    bool ProcessFrame(Records& records);
    void HandleNoAnswer(Records& records);
    void NextTerminal(Records& records);
    void SendReply(Records& records, const std::string& frame);
    void SendCurrentPacket(Records& records);
    void SendTextReply(Records& records, std::string_view text);
    int LayoutAnswerRows(const std::vector<TTwoFlds>& lines, TDcjXx& terminal);
    bool ContinueScreens(Records& records);
    void ResetPortStates(Records& records);

    static TMComDcj& currentPortRecord(Records& records)
    {
        return records.Ports.at(static_cast<std::size_t>(records.CurrentPort));
    }
    static TDcjXx& currentTerminal(Records& records);

    // Hands the frames sent since the last call to their lines (the thread's
    // PendingOutput, which writes what each line takes now), then records under
    // LinkLock when the answer wait starts of each frame that has gone out. Called
    // without LinkLock.
    void FlushWrites();
    bool HasPendingWrites() const { return !m_writes.empty(); }
    // The answer wait of each frame that went out since the last call (FlushWrites and
    // WaitWhenIdle do this); takes LinkLock.
    void RecordDoneWrites();
    // Something took time since the last wait (the relay, a synchronous call): what
    // that wait found ready says nothing now, so the rest of the pass reads every port.
    void ForgetReadyPorts();

    // When the last receive step asked for the pass's pause: lets the lines with
    // output waiting take what they can, then blocks, without LinkLock, until a port
    // has input or room for that output, or the nearest answer wait of a port (or
    // write limit of a line) runs out.
    void WaitWhenIdle();

private:
    enum class AwaitedFrame { None, ReplyPacket, SingleFrame };

    bool ParseRequestFrame(Records& records);
    void CheckReplyAck(Records& records);
    void SendNextPacket(Records& records);
    std::string BuildCurrentPacket(TDcjXx& terminal);
    void moveToNextPort(Records& records);
    void requestIdleWait();
    void write(Records& records, int port, std::string_view frame);
    double nearestDeadline(const Records& records) const;
    // Brings m_leftOut up to what the last wait and the passes since found; true when
    // an open port is left to wait on.
    bool updateLeftOut(const Records& records);
    AwaitedFrame& awaited(const Records& records, std::size_t port);

    TerminalTable& m_table;
    ThreadLines& m_lines;
    ThreadMessageQueue& m_queue;
    bool m_idleWanted = false;
    // The ports the last wait found ready, by index, and whether the pass keeps to them.
    std::vector<bool> m_readyPorts;
    bool m_onlyReadyPorts = false;
    // The ports whose lines gave a byte or took output since the last wait, and those
    // left out of the waits: each ended a wait while the passes after it did nothing
    // there (a line that hung up reports it to every poll()), until a pass does.
    std::set<const platform::serial::Port*> m_progressed;
    std::set<const platform::serial::Port*> m_leftOut;
    // What the frame a port waits to have acknowledged is: the acknowledgement of a
    // reply packet goes on with the screen, that of any other frame ends the exchange.
    std::vector<AwaitedFrame> m_awaited;
    // Frames sent under the lock that are still to go out on their lines.
    struct PendingWrite {
        int port;
        PortHandle handle;
        std::string frame;
        std::string portName;
    };
    std::vector<PendingWrite> m_writes;
};

} // namespace tavrin
