#pragma once

// The menu-data download over the selected port: notices to the ticked terminals
// (passes for at most 30 s), then every selected category record by record to
// address FE, each record polled for at every terminal still in and sent again to
// those that did not confirm it (10 tries), and at the end the end frame to every
// terminal that is still in. Each row of the download page shows its terminal's state.
//
// It runs on the polling thread, in download mode, after the host confirmed fresh
// menu files; it uses the single-port operations of SerialLink alone, on the thread's
// lines. It works on copies of the ticked terminals and the category selection; the
// table's TerminalGood is sized, changed and read under LinkLock, since the page reads
// it for its colours. State
// texts and the repaint go to the page by the ordered asynchronous post; the failure
// box is a synchronous call, so the download ends only when the box is closed, or
// when the main thread no longer runs calls (program end).
//
// It stops at its next check when the table's DownloadRunning is cleared, and when the thread is
// asked to stop (its queue's quit also cuts the pauses short). While it runs, its writes
// wait for a line that takes nothing as long as it takes (ThreadLines::HoldWrites): every
// record reaches the line before its terminals are polled for it. A stop ends such a
// wait within LineOutput::kHoldCheckMs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/link/ThreadLines.h"

namespace platform::clock {
class Clock;
}

namespace tavrin {

class IDownloadView;
class ICategoryFiles;
class IMainThreadCalls;
class TReadThread;
class ThreadMessageQueue;

class MenuDownload {
public:
    // Notice passes stop starting after this long.
    static constexpr double kNoticePhaseMs = 30000;
    // The link's answer wait for the rest of a download once the notices are out.
    static constexpr double kDownloadWaitTimeMs = 300;
    static constexpr int kPollTries = 10;
    static constexpr int kShortFrameTries = 3;

    MenuDownload(TerminalTable& table, ThreadLines& lines, ICategoryFiles& files, IMainThreadCalls& mainThread,
        IDownloadView& view, ThreadMessageQueue& queue, platform::clock::Clock& clock);

    // The whole download over terminals (page order) for the categories set in
    // selection (indexes 2..11 read).
    void DownloadMenuData(const TIntArr& terminals, std::vector<bool> selection);

    // The steps, public for scenarios.
    bool BroadcastRecord(int index, int record);
    void SendToAllTerminals();
    void ShowDownloadState(std::size_t position, int state, int record);
    bool AnyTerminalLeft() const;

private:
    enum class Ending { Normal, Failure, Stop };

    bool running() const;
    bool noticePhase();
    Ending sendCategory(int index);
    std::string recordFrame(int index, int record);
    void pause(double ms);
    bool terminalGood(std::size_t position) const;
    void setTerminalGood(std::size_t position, bool good);

    TerminalTable& m_table;
    ThreadLines& m_lines;
    ICategoryFiles& m_files;
    IMainThreadCalls& m_mainThread;
    IDownloadView& m_view;
    ThreadMessageQueue& m_queue;
    platform::clock::Clock& m_clock;
    TIntArr m_terminals;
    int m_record = 0;
    int m_count = 0;
};

// Puts a MenuDownload on the thread's download hook (its table, lines and queue, the link clock);
// the download lives as long as the hook.
void InstallMenuDownload(TReadThread& thread, ICategoryFiles& files, IMainThreadCalls& mainThread, IDownloadView& view);

} // namespace tavrin
