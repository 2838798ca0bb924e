#pragma once

// The polling thread's own side of the base stations' lines, apart from the terminal
// table: the single port of the link test and the download, the event that lets
// other programs make that port stand aside, the timing of its last write, what the
// lines have still to take and the line failures logged. The single-port operations
// and the writes and reads of SerialLink work on it.
//
// Threads: the polling thread's own (PollingSteps holds it): that thread alone uses
// it while it runs, without the table's lock; its owner sets it up before the thread
// starts and lets it go after the thread has ended.

#include <functional>
#include <memory>

#include "terminal-manager/link/LineFailures.h"
#include "terminal-manager/link/LineOutput.h"
#include "terminal-manager/link/LinkRecords.h"

namespace platform::event {
class NamedEvent;
}

namespace tavrin {

class StatusSink;
class TerminalTable;

struct ThreadLines {
    // table: whose answer wait in force (WaitTime) a single-port write adds to its
    // transmission time for the silence its answer may take.
    explicit ThreadLines(const TerminalTable& table);
    ~ThreadLines();
    ThreadLines(const ThreadLines&) = delete;
    ThreadLines& operator=(const ThreadLines&) = delete;

    // ms, the table's answer wait in force.
    double WaitTime() const;
    // The port of the link test and the download; empty when none.
    PortHandle SelectedHandle;
    // The event "串口操作" that lets other programs make the single-port operations
    // stand aside; null: they never stand aside.
    std::unique_ptr<platform::event::NamedEvent> PortEvent;
    // When the last single-port write will have left the port (link clock, ms), and
    // how long a frame read waits after the last byte (that write's transmission time
    // + WaitTime).
    double TxEndTime = 0;
    double SilenceLimit = 60;
    // The failures of the lines, each logged once until its line works again.
    LineFailures Failures;
    // The frames written to the ports that their lines have not taken yet, each
    // waiting for its own port; every write of the polling thread goes through it.
    LineOutput PendingOutput{Failures};
    // While set and true, a single-port write waits for its line as long as the line
    // takes nothing, instead of giving the frame up at the write limit: the download
    // sets it for as long as it runs, since it works its port alone and a record given
    // up would be missing on every terminal. Empty: the write limit holds.
    std::function<bool()> HoldWrites;
    // The response time the status bar was last given (ms; -1 before the first) and the
    // sink it went to: the same interval answer after answer is not sent again.
    long long ShownResponseTime = -1;
    StatusSink* ShownOn = nullptr;

private:
    const TerminalTable& m_table;
};

} // namespace tavrin
