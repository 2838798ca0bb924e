#pragma once

// The main form's side of the polling thread: what the thread has the main thread
// do for it through a synchronous call (IMainThreadCalls::call), made without
// LinkLock. The list sync copies the rows it shows from the table
// (TerminalTable::TerminalRows), which takes LinkLock itself.

namespace tavrin {

class IPollingView {
public:
    virtual ~IPollingView() = default;
    // The monitor page's list from the terminal records of the port chosen there.
    virtual void SyncTerminalList() = 0;
    // One link-test exchange: counts code into terminal's row of the test grid.
    virtual void ShowTestResult(int terminal, int code) = 0;
    // The download page's start button back to "开始"/"下传".
    virtual void ResetDownloadButton() = 0;
};

} // namespace tavrin
