#include "terminal-manager/polling/MenuDownload.h"

#include <functional>
#include <memory>
#include <utility>

#include "platform/clock/Clock.h"
#include "terminal-manager/link/AssertLog.h"
#include "terminal-manager/link/FrameCodec.h"
#include "terminal-manager/link/LinkClock.h"
#include "terminal-manager/link/SerialLink.h"
#include "terminal-manager/polling/DownloadRules.h"
#include "terminal-manager/polling/ICategoryFiles.h"
#include "terminal-manager/polling/IDownloadView.h"
#include "terminal-manager/polling/IMainThreadCalls.h"
#include "terminal-manager/polling/TReadThread.h"
#include "terminal-manager/polling/ThreadMessageQueue.h"

namespace tavrin {
namespace {

constexpr double kLaterDishRecordWaitMs = 250;
constexpr double kDishResendWaitMs = 200;
constexpr double kLaterRecordWaitMs = 100;
constexpr double kBeforeEndFramesMs = 100;
constexpr int kDishCategory = 2;

std::uint8_t terminalByte(std::int32_t terminal) { return static_cast<std::uint8_t>(terminal); }

// The lines' HoldWrites for the guard's lifetime.
class WriteHold {
public:
    WriteHold(ThreadLines& lines, std::function<bool()> holds)
        : m_lines(lines)
    {
        m_lines.HoldWrites = std::move(holds);
    }
    ~WriteHold() { m_lines.HoldWrites = nullptr; }
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;

private:
    ThreadLines& m_lines;
};

} // namespace

MenuDownload::MenuDownload(TerminalTable& table, ThreadLines& lines, ICategoryFiles& files,
    IMainThreadCalls& mainThread, IDownloadView& view, ThreadMessageQueue& queue, platform::clock::Clock& clock)
    : m_table(table)
    , m_lines(lines)
    , m_files(files)
    , m_mainThread(mainThread)
    , m_view(view)
    , m_queue(queue)
    , m_clock(clock)
{
}

void MenuDownload::DownloadMenuData(const TIntArr& terminals, std::vector<bool> selection)
{
    // No other port is worked meanwhile, so a line that stops taking bytes holds up
    // nobody: each frame waits for it until it is out, or until the download is
    // stopped; then the end frames are given up at the write limit as any frame is.
    WriteHold hold(m_lines, [this] { return running(); });
    m_terminals = terminals;
    m_record = 0;
    m_count = 0;
    m_table.SetTerminalGood(std::vector<bool>(m_terminals.size(), false));
    for (std::size_t i = 0; i < m_terminals.size(); ++i)
        ShowDownloadState(i, kDownloadStateNotice, 0);
    if (!noticePhase()) {
        SendToAllTerminals();
        return;
    }
    for (std::size_t i = 0; i < m_terminals.size(); ++i)
        if (!terminalGood(i))
            ShowDownloadState(i, kDownloadStateFinal, 0);
    m_mainThread.post([view = &m_view] { view->RepaintDownloadGrid(); });
    m_table.SetWaitTime(kDownloadWaitTimeMs);

    Ending ending = Ending::Normal;
    for (int index = kFirstDownloadCategory; index <= kLastDownloadCategory && ending == Ending::Normal; ++index)
        if (static_cast<std::size_t>(index) < selection.size() && selection[static_cast<std::size_t>(index)])
            ending = sendCategory(index);

    if (ending == Ending::Normal)
        pause(kBeforeEndFramesMs);
    SendToAllTerminals();
    if (ending == Ending::Failure)
        m_mainThread.call([this] { m_view.ShowDownloadFailure(); });
}

bool MenuDownload::noticePhase()
{
    const double start = m_clock.nowMs();
    while (m_clock.nowMs() - start < kNoticePhaseMs) {
        bool anyLeft = false;
        for (std::size_t i = 0; i < m_terminals.size(); ++i) {
            if (terminalGood(i))
                continue;
            anyLeft = true;
            if (!running())
                return false;
            if (SendAndWait(
                    m_lines, BuildShortFrame(terminalByte(m_terminals[i]), kTypeDownloadNotice), kShortFrameTries)) {
                setTerminalGood(i, true);
                ShowDownloadState(i, kDownloadStateNotice, 0);
            }
        }
        if (!anyLeft)
            break;
    }
    return true;
}

MenuDownload::Ending MenuDownload::sendCategory(int index)
{
    int count = m_files.CountCategoryRecords(index);
    if (count <= 0)
        count = 1; // one record of blanks
    if (count > kMaxCategoryRecords) {
        AssertLog("category " + std::to_string(index) + " has " + std::to_string(count) + " records, sent "
                + std::to_string(kMaxCategoryRecords),
            "MenuDownload", 2);
        count = kMaxCategoryRecords;
    }
    m_count = count;
    for (int record = 1; record <= count; ++record) {
        PurgeInput(m_lines);
        m_record = record;
        if (!running())
            return Ending::Stop;
        if (!AnyTerminalLeft())
            return Ending::Failure;
        BroadcastRecord(index, record);
        // Host notices arriving now belong to no wait; they are dropped as between polls.
        m_queue.drain();
    }
    return Ending::Normal;
}

std::string MenuDownload::recordFrame(int index, int record)
{
    // GetListLine leaves the text as it was when the file has no such line.
    std::string line;
    m_files.GetListLine(record, line);
    return BuildRecordFrame(index, m_count, record, line);
}

bool MenuDownload::BroadcastRecord(int index, int record)
{
    std::optional<DownloadCategory> category = FindDownloadCategory(index);
    std::string frame = recordFrame(index, record);
    if (!category || !running())
        return true;
    const bool dish = index == kDishCategory;
    const double firstWait = record == 1 ? category->firstRecordWaitMs : 0;
    WriteFrame(m_lines, frame);
    pause(record == 1 ? firstWait : (dish ? kLaterDishRecordWaitMs : kLaterRecordWaitMs));
    for (std::size_t i = 0; i < m_terminals.size(); ++i) {
        if (!terminalGood(i))
            continue;
        ShowDownloadState(i, index, record);
        const std::uint8_t terminal = terminalByte(m_terminals[i]);
        for (int failures = 0;;) {
            if (!running())
                return true;
            // What lies on the line before the poll (a late answer to an earlier frame)
            // is no answer to it.
            PurgeInput(m_lines);
            WriteFrame(m_lines, BuildShortFrame(terminal, kTypeNone));
            if (EvaluateAnswer(terminal, ReadFrameFrom(m_lines, terminal)) == AnswerHasRecord)
                break;
            if (++failures == kPollTries) {
                setTerminalGood(i, false);
                break;
            }
            WriteFrame(m_lines, frame);
            pause(record == 1 ? firstWait : (dish ? kDishResendWaitMs : kLaterRecordWaitMs));
        }
    }
    return true;
}

void MenuDownload::SendToAllTerminals()
{
    for (std::size_t i = 0; i < m_terminals.size(); ++i) {
        if (!terminalGood(i))
            continue;
        if (!SendAndWait(m_lines, BuildShortFrame(terminalByte(m_terminals[i]), kTypeNextScreen), kShortFrameTries))
            setTerminalGood(i, false);
    }
    for (std::size_t i = 0; i < m_terminals.size(); ++i)
        ShowDownloadState(i, kDownloadStateFinal, 0);
}

void MenuDownload::ShowDownloadState(std::size_t position, int state, int record)
{
    if (position >= m_terminals.size())
        return;
    std::string text
        = DownloadStateText(m_table.DownloadRunning() != 0, terminalGood(position), state, record, m_count);
    int terminal = m_terminals[position];
    m_mainThread.post([view = &m_view, terminal, text = std::move(text)] { view->WriteDownloadState(terminal, text); });
}

bool MenuDownload::AnyTerminalLeft() const
{
    TerminalTable::Locked records = m_table.lock({});
    for (bool good : records->TerminalGood)
        if (good)
            return true;
    return false;
}

bool MenuDownload::running() const { return m_table.DownloadRunning() != 0 && !m_queue.quitPosted(); }

void MenuDownload::pause(double ms)
{
    // A pause on the queue, so that the thread's stop cuts it short.
    m_queue.sleepUnlessQuit(ms);
}

bool MenuDownload::terminalGood(std::size_t position) const
{
    TerminalTable::Locked records = m_table.lock({});
    return position < records->TerminalGood.size() && records->TerminalGood[position];
}

void MenuDownload::setTerminalGood(std::size_t position, bool good)
{
    TerminalTable::Locked records = m_table.lock({});
    if (position < records->TerminalGood.size())
        records->TerminalGood[position] = good;
}

void InstallMenuDownload(TReadThread& thread, ICategoryFiles& files, IMainThreadCalls& mainThread, IDownloadView& view)
{
    auto download = std::make_shared<MenuDownload>(
        thread.Table(), thread.Lines(), files, mainThread, view, thread.Queue(), linkClock());
    thread.Steps().setDownload([download](const TIntArr& terminals, const std::vector<bool>& categories) {
        download->DownloadMenuData(terminals, categories);
    });
}

} // namespace tavrin
