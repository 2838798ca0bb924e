#pragma once

// The terminal table: the base stations' ports with their terminals, and the values
// the main form's pages set for the polling thread. The program's set-up creates one
// and hands it to the layers that work on it (the polling thread, the relay's list
// loading, the message server, the main form and its pages); a test builds its own.
// It is a plain holder: the rules over the records live with the layers, and the
// members carry the names the rest of tavrin's documentation gives them.
//
// Threads and the lock. Three kinds of thread share the table: the polling thread
// works the records, the main thread reads them for its lists and queues the host's
// short messages in them, and the message server's connection threads raise a
// terminal's waiting-message count. LinkLock is the one lock over the records:
//  - Ports (every port and terminal record in it), CurrentPort, ModePort,
//    TickedTerminals, DownloadCategories, TerminalGood and DcjSettings are read and
//    written only while holding LinkLock, by any of those threads.
//  - ThreadMode, DownloadRunning, WaitTime and WaitTimeSetting are single values,
//    written whole without the lock: the test and download pages set ThreadMode and
//    DownloadRunning after they have filled ModePort, TickedTerminals and
//    DownloadCategories; the settings page and the polling thread set the waits.
//  - SelectedHandle, PortEvent, TxEndTime and SilenceLimit (the single-port
//    operations of the link test and the download) and PendingOutput (what the lines
//    have still to take) are the polling thread's own; the main thread touches them
//    only while that thread does not run (its creation and the program's end), and
//    never under the lock.
// Whoever holds LinkLock copies or changes records and lets go: nobody reads or
// writes a serial line, calls into a form, waits for the host or for another thread
// while holding it. All texts are GBK byte strings.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "terminal-manager/link/LineOutput.h"
#include "terminal-manager/link/LinkRecords.h"

namespace platform::event {
class NamedEvent;
}

namespace tavrin {

class TerminalTable {
public:
    TerminalTable();
    ~TerminalTable();
    TerminalTable(const TerminalTable&) = delete;
    TerminalTable& operator=(const TerminalTable&) = delete;

    // The records, under LinkLock.
    std::mutex LinkLock;
    std::vector<TMComDcj> Ports; // in the order of the host's station list
    std::int32_t CurrentPort = 0; // the port the polling cycle is on
    TDcj_Szxx DcjSettings;

    // The mode's inputs, filled by a page before it stores ThreadMode; under LinkLock.
    // The polling thread works on a copy taken when the mode begins.
    std::string ModePort;
    TIntArr TickedTerminals;
    std::vector<bool> DownloadCategories; // indexes 0..11, only 2..11 used
    std::vector<bool> TerminalGood; // one per TickedTerminals entry, sized by the download

    // Single values, without the lock. What the polling thread does in its steps.
    std::atomic<ThreadModeValue> ThreadMode{ThreadModeValue::Polling};
    std::atomic<std::uint8_t> DownloadRunning{0}; // 1 while the download page runs one
    std::atomic<double> WaitTime{60}; // ms, the answer wait in force; 60 until the settings are read
    std::atomic<std::uint16_t> WaitTimeSetting{60}; // ms, the one the settings hold

    // The polling thread's single port: the port of the link test and the download
    // (empty when none), the event "串口操作" that lets other programs make it stand
    // aside (null: it never stands aside), when the last single-port write will have
    // left the port (link clock, ms) and how long a frame read waits after the last
    // byte (that write's transmission time + WaitTime).
    PortHandle SelectedHandle;
    std::unique_ptr<platform::event::NamedEvent> PortEvent;
    double TxEndTime = 0;
    double SilenceLimit = 60;
    // The frames written to the ports that their lines have not taken yet, each
    // waiting for its own port; every write of the polling thread goes through it.
    LineOutput PendingOutput;

    // The ports' names, copied under LinkLock.
    std::vector<std::string> PortNames();
    // Replaces the port table under LinkLock (the host's lists were read anew).
    void ReplacePorts(std::vector<TMComDcj> ports);
};

} // namespace tavrin
