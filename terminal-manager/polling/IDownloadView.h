#pragma once

// The download page as the menu-data download sees it. Every call runs on the main
// thread: the state texts and the repaint are posted (the download never waits for
// the grid), the failure box is a synchronous call that returns once the box is closed.

#include <string>

namespace tavrin {

class IDownloadView {
public:
    virtual ~IDownloadView() = default;
    // Column 1 of the terminal's row of the download grid; nothing when it has no row.
    virtual void WriteDownloadState(int terminal, const std::string& text) = 0;
    virtual void RepaintDownloadGrid() = 0;
    // The box "下载失败!" titled "提示"; returns when it has been closed.
    virtual void ShowDownloadFailure() = 0;
};

} // namespace tavrin
