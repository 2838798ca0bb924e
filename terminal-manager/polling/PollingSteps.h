#pragma once

// The steps of the polling thread, which owns one of these and runs its steps in a
// loop (TReadThread): in polling mode a step runs the polling cycle and acts on each
// completed request (power-on and screen paging it answers itself, a repetition of a
// recent request from the reply it still holds, everything else through the relay);
// in test mode a step is one link-test pass on one port; in download mode the
// menu-data download. Scenarios build it on their own thread and drive the steps
// one by one.
//
// It never touches a form: list, test-result and download-button updates go to the
// main thread by synchronous calls made without LinkLock. It works the terminal table
// it is given and holds the table's LinkLock (its guard) only to read and change the
// records: the lines are read and written, the relay runs and the main thread is
// called with the lock released. A request is copied out of the records under the
// lock, relayed without it, and the relay's outcome is applied to the terminal under
// the lock again. Each hold of the lock is a guard's scope: what a step reached
// through one (the current port's and terminal's records) is gone when it lets go.
// The thread's own side of the lines (the single port of the link test and the
// download, the port event, the output waiting for the lines) is held here, outside
// the table: Lines().
//
// Threads: one thread makes every call (the polling thread, or a test's own); the
// owner sets the lines up before the first step and closes them after the last.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "terminal-manager/link/ThreadLines.h"
#include "terminal-manager/polling/ITransInter.h"
#include "terminal-manager/polling/PollingCycle.h"
#include "terminal-manager/polling/ThreadMessageQueue.h"

namespace tavrin {

class IMainThreadCalls;
class IPollingView;

// Thrown to end a step without an assertion entry.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "abort"; }
};

class PollingSteps {
public:
    // The download itself (MenuDownload); runs on this thread after the host has
    // confirmed fresh menu files, on copies of the ticked terminals and the
    // category selection taken when the mode began.
    using DownloadFunction = std::function<void(const TIntArr& terminals, const std::vector<bool>& categories)>;
    // True once the owner wants the steps to end; a test pass stops between terminals.
    using StopCheck = std::function<bool()>;

    PollingSteps(TerminalTable& table, ITransInter& relay, IMainThreadCalls& mainThread, IPollingView& view,
        StopCheck stopRequested = {});
    ~PollingSteps();
    PollingSteps(const PollingSteps&) = delete;
    PollingSteps& operator=(const PollingSteps&) = delete;

    using Records = TerminalTable::Records;

    TerminalTable& Table() { return m_table; }
    ThreadLines& Lines() { return m_lines; }
    ThreadMessageQueue& Queue() { return m_queue; }
    PollingCycle& Cycle() { return m_cycle; }
    void setDownload(DownloadFunction download) { m_download = std::move(download); }

    // Before the first step: the first poll on every port.
    void Begin();
    // One step; a failure is recorded and the port states reset, never thrown.
    void RunProtectedStep();
    void RunStep();
    bool RunSpecialMode();
    // The relay's outcome for the current terminal, which made the request; called
    // holding LinkLock. Nothing happens when that terminal is no longer current.
    void ApplyOutcome(Records& records, const RelayRequest& request, const RelayOutcome& outcome);
    // True while the terminal that made the request is the current terminal of the
    // current port; called holding LinkLock, after the lock was let go.
    static bool IsCurrentRequester(const Records& records, const RelayRequest& request);
    std::string BuildTerminalFrame(std::uint8_t terminal, int type);
    bool IsRepeatedRequest(Records& records, int port, const std::string& key);
    void SetTerminalLogin(Records& records, int terminal, const std::string& waiterCode, const std::string& waiterName);

    int TestSeq() const { return m_testSeq; }

private:
    // What a frame dispatched under the lock leaves to be done without it.
    struct Dispatched {
        enum class Next { Nothing, PowerOnReply, Relay };
        Next next = Next::Nothing;
        RelayRequest request;
    };

    TerminalTable::Locked lockRecords() { return m_table.lock({}); }
    PollingCycle::ReceivePlan PlanReceive();
    // Under the lock: the byte taken in and, once it completes a frame, the frame
    // checked and its request dispatched as far as tavrin answers it itself. Empty
    // when no frame was completed.
    std::optional<Dispatched> TakeReceived(
        const PollingCycle::ReceivePlan& plan, const PollingCycle::Received& received);
    // The current terminal's request: its LastType kept, and whatever tavrin answers
    // itself answered (a screen, a waiting message, a repetition).
    Dispatched DispatchRequest(Records& records);
    // The power-on reply and the relay, each without the lock. True when the lock was
    // let go.
    bool FinishRequest(const Dispatched& dispatched);
    // The power-on reply, built without the lock; false when the terminal that asked
    // is no longer current once the lock is taken again.
    bool SendPowerOnReply(const RelayRequest& request);
    void SendQueuedMessage(Records& records);
    void RunTestPass();
    void RunDownload();
    bool stopRequested() const { return m_stopRequested && m_stopRequested(); }

    TerminalTable& m_table;
    ITransInter& m_relay;
    IMainThreadCalls& m_mainThread;
    IPollingView& m_view;
    StopCheck m_stopRequested;
    ThreadMessageQueue m_queue;
    ThreadLines m_lines;
    PollingCycle m_cycle;
    DownloadFunction m_download;
    int m_testSeq = 0;
    bool m_listChanged = false; // a value the terminal list shows; polling thread only
};

} // namespace tavrin
