#pragma once

// The two waits of the relay on the host, both on the polling thread and both
// blocking on its message queue until a deadline (the queue wakes them when a
// notice arrives): the wait for the answer file of a request, and the handshake
// that asks the host for fresh menu files before a download. Neither takes the
// terminal table's lock; neither keeps state from one call to the next.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::clock {
class Clock;
}

namespace tavrin {

class HostNotifier;
class TerminalTable;
class ThreadMessageQueue;

// What the host is given: an answer file within 20 s, the menu files within 5 s.
inline constexpr double kAnswerWaitMs = 20000;
inline constexpr double kMenuFilesWaitMs = 5000;

class TOperateFile {
public:
    TOperateFile(HostNotifier& host, platform::clock::Clock& clock);
    virtual ~TOperateFile() = default;

    // The polling thread's queue; until it is set the waits fail at once.
    void setQueue(ThreadMessageQueue* queue) { m_queue = queue; }

    // True once an answer notice for digit 1..8 names a file whose first line is
    // the request line (ASCII case ignored); list then holds that file's lines.
    // Other notices of the range 0..0x500 are used up, later ones stay queued.
    virtual bool WaitAnswerFile(const std::string& requestLine, std::vector<std::string>& list);

    // Posts the host WM_HOSTCMD 11 and waits for WM_HOSTREPLY 11; false after 5 s,
    // on a quit, or as soon as the download is stopped (the table's DownloadRunning off).
    virtual bool RequestDownloadData(const TerminalTable& table);

private:
    HostNotifier& m_host;
    platform::clock::Clock& m_clock;
    ThreadMessageQueue* m_queue = nullptr;
};

} // namespace tavrin
