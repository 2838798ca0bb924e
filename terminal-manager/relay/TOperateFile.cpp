#include "terminal-manager/relay/TOperateFile.h"

#include <algorithm>

#include "platform/clock/Clock.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/polling/ThreadMessageQueue.h"
#include "terminal-manager/relay/AnswerFile.h"
#include "terminal-manager/relay/HostNotifier.h"
#include "terminal-manager/relay/RelayFiles.h"

namespace tavrin {

namespace {

// The download page's running flag is a plain flag of the download page with nothing to wake the
// queue when it drops, so the handshake looks at it this often while it waits.
constexpr double kStopCheckMs = 100;

bool isAnswerNotice(const ThreadMessage& message)
{
    return message.message == WM_HOSTCMD && message.lParam >= 1 && message.lParam <= kMaxAnswerDigit;
}

} // namespace

TOperateFile::TOperateFile(HostNotifier& host, platform::clock::Clock& clock)
    : m_host(host)
    , m_clock(clock)
{
}

bool TOperateFile::WaitAnswerFile(const std::string& requestLine, std::vector<std::string>& list)
{
    if (!m_queue)
        return false;
    const double deadline = m_clock.nowMs() + kAnswerWaitMs;
    for (;;) {
        TakeResult taken = m_queue->takeFirstInRange(0, WM_HOSTCMD, deadline);
        if (taken.status != TakeStatus::Taken || taken.message.message == WM_QUIT)
            return false;
        if (!isAnswerNotice(taken.message))
            continue;
        // Any port's notice is read: only the first line tells whose answer it is.
        if (LoadHostList("R" + std::to_string(taken.message.lParam), list, AnswerFileLimit())
            && AnswersRequest(list, requestLine))
            return true;
    }
}

bool TOperateFile::RequestDownloadData(const TerminalTable& table)
{
    if (!m_queue)
        return false;
    const double deadline = m_clock.nowMs() + kMenuFilesWaitMs;
    if (!m_host.post(WM_HOSTCMD, 0, kMenuFilesCode))
        return false;
    while (table.DownloadRunning() != 0) {
        double now = m_clock.nowMs();
        if (now >= deadline)
            return false;
        TakeResult taken
            = m_queue->takeFirstInRange(WM_HOSTREPLY, WM_HOSTREPLY, std::min(deadline, now + kStopCheckMs));
        if (taken.status == TakeStatus::Quit)
            return false;
        if (taken.status == TakeStatus::Taken && taken.message.lParam == kMenuFilesCode)
            return true;
    }
    return false;
}

} // namespace tavrin
