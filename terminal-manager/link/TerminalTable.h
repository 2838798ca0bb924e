#pragma once

// The terminal table: the base stations' ports with their terminals, and the values
// the main form's pages set for the polling thread. The program's set-up creates one
// and hands it to the layers that work on it (the polling thread, the relay's list
// loading, the message server, the main form and its pages); a test builds its own.
// The records carry the names the rest of tavrin's documentation gives them; the
// rules over them live with the layers.
//
// Threads and the lock. Three kinds of thread share the table: the polling thread
// works the records, the main thread reads them for its lists and queues the host's
// short messages in them, and the message server's connection threads raise a
// terminal's waiting-message count. One lock, LinkLock, is over the records, and
// both are private:
//  - the link and polling layers reach the records through lock(), a guard that
//    holds LinkLock and exposes them for its lifetime (the polling thread lets it go
//    and takes it again around its waits);
//  - every other layer through the named operations below, each of which takes
//    the lock, copies or changes what it needs and lets go.
// ThreadMode, DownloadRunning, WaitTime and WaitTimeSetting are single values,
// written whole without the lock: the test and download pages set ThreadMode and
// DownloadRunning after they have set the mode's inputs (ModePort, TickedTerminals,
// DownloadCategories); the settings page and the polling thread set the waits.
// The polling thread's own port state (the single port, the port event, the
// output its lines have still to take) is no part of the table: the thread holds it
// (ThreadLines).
// Whoever holds LinkLock copies or changes records and lets go: nobody reads or
// writes a serial line, calls into a form, waits for the host or for another thread
// while holding it. All texts are GBK byte strings.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "terminal-manager/link/LinkRecords.h"

namespace tavrin {

// One terminal as the monitor page's list shows it.
struct TerminalListRow {
    std::string number; // No
    std::string waiter; // WaiterName
    char loginState = '0';
};

class TerminalTable {
public:
    // The records under LinkLock.
    struct Records {
        std::vector<TMComDcj> Ports; // in the order of the host's station list
        std::int32_t CurrentPort = 0; // the port the polling cycle is on
        TDcj_Szxx DcjSettings;
        // The mode's inputs, set by a page before it stores ThreadMode. The polling
        // thread works on a copy taken when the mode begins.
        std::string ModePort;
        TIntArr TickedTerminals;
        std::vector<bool> DownloadCategories; // indexes 0..11, only 2..11 used
        std::vector<bool> TerminalGood; // one per TickedTerminals entry, sized by the download
    };

    // Holds LinkLock and exposes the records while it holds it. unlock() lets the lock
    // go and lock() takes it again; the records may not be touched in between.
    class Locked {
    public:
        Records* operator->() const;
        Records& operator*() const;
        void unlock() { m_lock.unlock(); }
        void lock() { m_lock.lock(); }

    private:
        friend class TerminalTable;
        Locked(std::mutex& mutex, Records& records);

        std::unique_lock<std::mutex> m_lock;
        Records* m_records;
    };

    // A copy of the mode's inputs.
    struct ModeInputs {
        std::string port; // ModePort
        TIntArr terminals; // TickedTerminals
        std::vector<bool> categories; // DownloadCategories
    };
    // What the download page's state cells are coloured by.
    struct DownloadMarks {
        TIntArr ticked; // TickedTerminals
        std::vector<bool> good; // TerminalGood
    };

    TerminalTable();
    ~TerminalTable();
    TerminalTable(const TerminalTable&) = delete;
    TerminalTable& operator=(const TerminalTable&) = delete;

    // The link and polling layers' way to the records.
    Locked lock();

    // The port table. ReplacePorts puts in a new one (the host's lists were read anew);
    // CopyPorts gives a copy of every record, for a look at them whole.
    std::vector<std::string> PortNames() const;
    void ReplacePorts(std::vector<TMComDcj> ports);
    std::vector<TMComDcj> CopyPorts() const;

    // The terminals of the port at portIndex as the list shows them; none for an index
    // out of range.
    std::vector<TerminalListRow> TerminalRows(int portIndex) const;
    // The numbers of the terminals of every port, or of every port named port (without
    // regard to ASCII case), in table order.
    std::vector<std::string> TerminalNumbers() const;
    std::vector<std::string> TerminalNumbersOfPort(std::string_view port) const;

    // The settings file's values for the thread: the port of the link test and the
    // print options.
    void ApplySettings(std::string modePort, const TDcj_Szxx& printing);

    // The mode's inputs, set one by one by the pages, copied whole by the thread.
    void SetModePort(std::string port);
    void SetTickedTerminals(TIntArr terminals);
    void SetDownloadCategories(std::vector<bool> categories);
    ModeInputs CopyModeInputs() const;

    // The download's marks: TerminalGood set whole (the download sizes it when it
    // begins) and both copied for the page's colours.
    void SetTerminalGood(std::vector<bool> good);
    DownloadMarks CopyDownloadMarks() const;

    // A short message for every terminal numbered receiver, on every port: the frame
    // is queued and the terminal's waiting count raised. Returns how many got it.
    int QueueShortMessage(int receiver, const std::string& frame);
    // A network notice for terminal number: on every port, the first terminal with
    // that number counts one more waiting message.
    void RaiseWaitingCount(int number);

    // The single values, without the lock.
    std::atomic<ThreadModeValue>& ThreadMode() { return m_threadMode; }
    const std::atomic<ThreadModeValue>& ThreadMode() const { return m_threadMode; }
    // 1 while the download page runs one.
    std::atomic<std::uint8_t>& DownloadRunning() { return m_downloadRunning; }
    const std::atomic<std::uint8_t>& DownloadRunning() const { return m_downloadRunning; }
    // ms, the answer wait in force; 60 until the settings are read.
    std::atomic<double>& WaitTime() { return m_waitTime; }
    const std::atomic<double>& WaitTime() const { return m_waitTime; }
    // ms, the one the settings hold.
    std::atomic<std::uint16_t>& WaitTimeSetting() { return m_waitTimeSetting; }
    const std::atomic<std::uint16_t>& WaitTimeSetting() const { return m_waitTimeSetting; }

private:
    mutable std::mutex m_linkLock; // LinkLock
    Records m_records;

    std::atomic<ThreadModeValue> m_threadMode{ThreadModeValue::Polling};
    std::atomic<std::uint8_t> m_downloadRunning{0};
    std::atomic<double> m_waitTime{60};
    std::atomic<std::uint16_t> m_waitTimeSetting{60};
};

} // namespace tavrin
