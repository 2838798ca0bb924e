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
//  - the link and polling layers reach the records through lock(), which takes a
//    RecordsKey: only the classes of those two layers that work the records can make
//    one, so a file of any other layer that calls lock() does not compile. The guard
//    it gives holds LinkLock for the scope it is declared in and has no unlock: what
//    is reached through it is reached under the lock, and the polling thread lets the
//    lock go around its waits by ending the guard's scope and taking a new one;
//  - every other layer through the named operations below, each of which takes
//    the lock, copies or changes what it needs and lets go. None hands out a port's
//    line (its handle), so none can keep a port open past the polling thread's close.
// ThreadMode, DownloadRunning, WaitTime and WaitTimeSetting are single values,
// read and set whole without the lock: the test and download pages set ThreadMode and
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

    // The key lock() takes. Only the classes of the link and polling layers that work
    // the records make one; it is neither copied nor moved, so nobody keeps one to hand
    // out: each lock() is given a key made for it (`table.lock({})`).
    class RecordsKey {
    public:
        RecordsKey(const RecordsKey&) = delete;
        RecordsKey& operator=(const RecordsKey&) = delete;

    private:
        RecordsKey() = default;

        // The link layer's port operations (SerialLink).
        friend struct SerialLinkRecords;
        // The polling layer.
        friend class PollingCycle;
        friend class PollingSteps;
        friend class MenuDownload;
        // The tests of those two layers (tests/terminal-manager/link/RecordsForTests.h).
        friend struct RecordsForTests;
    };

    // Holds LinkLock for its lifetime and exposes the records meanwhile. It is neither
    // copied nor moved and has no unlock, so its lifetime is the scope it is declared
    // in, and so is that of every reference taken through it: letting the lock go is
    // ending that scope. A temporary guard gives nothing out (a reference taken from it
    // would outlive it): `auto records = table.lock({}); records->Ports`.
    class Locked {
    public:
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;
        ~Locked();

        Records* operator->() const& { return &m_records; }
        Records& operator*() const& { return m_records; }
        Records* operator->() const&& = delete;
        Records& operator*() const&& = delete;

    private:
        friend class TerminalTable;
        Locked(std::mutex& mutex, Records& records);

        std::lock_guard<std::mutex> m_hold;
        Records& m_records;
    };

    // A port's record as a look at the table from another layer sees it: everything
    // but its line, which stays in the table.
    struct PortRecordCopy {
        std::string PortName;
        bool Open = false; // the port's line is open
        std::int32_t TerminalIndex = 0;
        std::vector<TDcjXx> Terminals;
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
    Locked lock(RecordsKey key);

    // The port table. ReplacePorts puts in a new one (the host's lists were read anew);
    // CopyPortRecords gives a copy of every record without its line, for a look at
    // them whole.
    std::vector<std::string> PortNames() const;
    void ReplacePorts(std::vector<TMComDcj> ports);
    std::vector<PortRecordCopy> CopyPortRecords() const;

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
    ThreadModeValue ThreadMode() const { return m_threadMode.load(); }
    void SetThreadMode(ThreadModeValue mode) { m_threadMode.store(mode); }
    // 1 while the download page runs one.
    std::uint8_t DownloadRunning() const { return m_downloadRunning.load(); }
    void SetDownloadRunning(std::uint8_t running) { m_downloadRunning.store(running); }
    // ms, the answer wait in force; 60 until the settings are read.
    double WaitTime() const { return m_waitTime.load(); }
    void SetWaitTime(double ms) { m_waitTime.store(ms); }
    // ms, the one the settings hold.
    std::uint16_t WaitTimeSetting() const { return m_waitTimeSetting.load(); }
    void SetWaitTimeSetting(std::uint16_t ms) { m_waitTimeSetting.store(ms); }

private:
    mutable std::mutex m_linkLock; // LinkLock
    Records m_records;

    std::atomic<ThreadModeValue> m_threadMode{ThreadModeValue::Polling};
    std::atomic<std::uint8_t> m_downloadRunning{0};
    std::atomic<double> m_waitTime{60};
    std::atomic<std::uint16_t> m_waitTimeSetting{60};
};

} // namespace tavrin
