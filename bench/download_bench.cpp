// The menu-data download over one pseudo-terminal against 32 terminals of the
// base-station peer in a child process, on a line paced at 19200 baud (10 bits a
// byte) with a 2 ms confirm delay per answer, every terminal taking every record.
// The bench makes all ten categories (300 dishes, 725 records in all).
//
//   T  from the host's confirmation to the last end frame's acknowledgement
//   P  the pauses the download takes after its broadcasts, from the counts
//   D  the confirm delays of all answers
//   W  the wire time of every byte both ways
//
// Prints the four figures and "download_over_wire (T - P - D) / W". A record's own
// wire time lies inside the pause after it, so an ideal run stays below 1. Also
// prints, from the frames the peer received, the broadcasts sent again and the
// polls (tries) each terminal needed: 725, one a record, when every record was
// confirmed at the first poll. DOWNLOAD_BENCH_TRACE=<file> writes the link's trace
// lines there, each with its time in milliseconds, to see what a try got back.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/serial/MappedPortOpener.h"
#include "terminal-manager/link/LinkClock.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/SerialLink.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/link/TraceSink.h"
#include "terminal-manager/polling/DownloadRules.h"
#include "terminal-manager/polling/ICategoryFiles.h"
#include "terminal-manager/polling/IDownloadView.h"
#include "terminal-manager/polling/IPollingView.h"
#include "terminal-manager/polling/ITransInter.h"
#include "terminal-manager/polling/MenuDownload.h"
#include "terminal-manager/polling/TReadThread.h"
#include "tests/peers/basestation/BaseStationPeer.h"

#include "tests/terminal-manager/polling/TestMainLoop.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTerminals = 32;
constexpr int kBaud = 19200;
constexpr double kConfirmDelayMs = 2;
constexpr double kByteMs = 10.0 * 1000.0 / kBaud;
// Records by category index 2..11: 725 in all.
constexpr int kRecords[12] = {0, 0, 300, 20, 30, 25, 150, 20, 80, 40, 30, 30};

bool readLine(int fd, std::string& line)
{
    line.clear();
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

void writeText(int fd, const std::string& text) { [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size()); }

// The far side: one station, 32 download terminals on a paced line. Reports the
// bytes it received and the answers it gave when `stop` reads EOF.
[[noreturn]] void runPeer(const std::string& folder, int ready, int stop)
{
    auto station = std::make_unique<peers::BaseStationPeer>();
    for (int t = 1; t <= kTerminals; ++t)
        station->setDownload(static_cast<std::uint8_t>(t), {});
    station->setLine(kBaud, kConfirmDelayMs);
    station->writePortMap(folder, "Com1");
    writeText(ready, "ready\n");
    char c = 0;
    while (::read(stop, &c, 1) > 0) { }
    long answers = 0;
    long broadcasts = 0;
    std::map<int, long> polls;
    for (const std::string& frame : station->frames()) {
        const auto T = static_cast<unsigned char>(frame[1]);
        if (T == tavrin::kAllTerminals) {
            ++broadcasts;
            continue;
        }
        ++answers;
        // The polls of the records, not the polling cycle's before the download.
        if (frame.size() == 4 && broadcasts > 0)
            ++polls[T];
    }
    long received = static_cast<long>(station->bytesReceived().size());
    std::string tries;
    for (int t = 1; t <= kTerminals; ++t)
        tries += " " + std::to_string(polls[t]);
    writeText(ready,
        std::to_string(received) + " " + std::to_string(answers) + " " + std::to_string(broadcasts) + tries + "\n");
    station.reset();
    std::_Exit(0);
}

// The link's trace lines with their times, for DOWNLOAD_BENCH_TRACE.
class TimedTrace final : public tavrin::TraceSink {
public:
    explicit TimedTrace(const char* path)
        : m_out(path)
        , m_start(Clock::now())
    {
    }
    void traceLine(std::string line) override
    {
        m_out << std::chrono::duration<double, std::milli>(Clock::now() - m_start).count() << " " << line << "\n";
    }

private:
    std::ofstream m_out;
    Clock::time_point m_start;
};

class Files final : public tavrin::ICategoryFiles {
public:
    int CountCategoryRecords(int index) override
    {
        m_index = index;
        return kRecords[index];
    }
    void GetListLine(int lineNumber, std::string& line) override
    {
        line = std::to_string(m_index) + "-" + std::to_string(lineNumber) + " record text of the bench";
    }

private:
    int m_index = 0;
};

class AnsweringRelay final : public tavrin::ITransInter {
public:
    tavrin::RelayOutcome Relay(const tavrin::RelayRequest&) override { return {}; }
    bool RequestDownloadData(const tavrin::TerminalTable&) override
    {
        confirmedAt = Clock::now();
        return true;
    }
    bool ReadHotelName(std::string&, platform::clock::LocalDateTime&) override { return false; }
    Clock::time_point confirmedAt;
};

class View final : public tavrin::IPollingView, public tavrin::IDownloadView {
public:
    void SyncTerminalList() override { }
    void ShowTestResult(int, int) override { }
    void ResetDownloadButton() override { reset = true; }
    void WriteDownloadState(int terminal, const std::string& text) override { last[terminal] = text; }
    void RepaintDownloadGrid() override { }
    void ShowDownloadFailure() override { failed = true; }
    bool reset = false;
    bool failed = false;
    std::map<int, std::string> last;
};

// The pauses after the broadcasts when every record is taken at once.
double prescribedPausesMs()
{
    double total = 100; // before the end frames
    for (int index = tavrin::kFirstDownloadCategory; index <= tavrin::kLastDownloadCategory; ++index) {
        int n = kRecords[index];
        total += tavrin::FindDownloadCategory(index)->firstRecordWaitMs + (n - 1) * (index == 2 ? 250.0 : 100.0);
    }
    return total;
}

} // namespace

int main()
{
    std::string folder
        = (std::filesystem::temp_directory_path() / ("download-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    // The port's named event of this run alone: another program on a shared machine
    // that resets its own would make this download stand aside.
    ::setenv("NAMED_EVENT_DIR", (folder + "/events").c_str(), 0);
    int readyPipe[2];
    int stopPipe[2];
    if (::pipe(readyPipe) != 0 || ::pipe(stopPipe) != 0)
        return 2;
    pid_t child = ::fork();
    if (child == 0) {
        ::close(readyPipe[0]);
        ::close(stopPipe[1]);
        runPeer(folder, readyPipe[1], stopPipe[0]);
    }
    ::close(readyPipe[1]);
    ::close(stopPipe[0]);
    std::string line;
    if (!readLine(readyPipe[0], line) || line != "ready")
        return 2;

    tavrin::TerminalTable table;
    tavrin::setProgramPath(folder + "/tavrin");
    platform::serial::MappedPortOpener opener(folder);
    tavrin::setPortOpener(&opener);
    tavrin::TMComDcj station;
    station.PortName = "Com1";
    tavrin::TIntArr ticked;
    for (int t = 1; t <= kTerminals; ++t) {
        tavrin::TDcjXx terminal;
        char number[16];
        std::snprintf(number, sizeof number, "%03d", t);
        terminal.No = number;
        station.Terminals.push_back(terminal);
        ticked.push_back(t);
    }
    table.ReplacePorts({station});
    table.SetModePort("Com1");
    table.SetTickedTerminals(std::move(ticked));
    table.SetDownloadCategories(std::vector<bool>(12, true));
    table.SetDownloadRunning(1);

    AnsweringRelay relay;
    View view;
    Files files;
    std::unique_ptr<TimedTrace> trace;
    if (const char* path = std::getenv("DOWNLOAD_BENCH_TRACE"); path && *path) {
        trace = std::make_unique<TimedTrace>(path);
        tavrin::TraceMemo = trace.get();
    }
    polling_test::TestMainLoop loop;
    Clock::time_point endedAt;
    {
        tavrin::TReadThread thread(table, relay, loop, view);
        auto download = std::make_shared<tavrin::MenuDownload>(
            table, thread.Lines(), files, loop, view, thread.Queue(), tavrin::linkClock());
        thread.Steps().setDownload(
            [&, download](const tavrin::TIntArr& terminals, const std::vector<bool>& categories) {
                download->DownloadMenuData(terminals, categories);
                endedAt = Clock::now();
            });
        table.SetThreadMode(tavrin::ThreadModeValue::Download);
        thread.Start();
        loop.runUntil([&] { return view.reset; }, 30 * 60 * 1000.0);
        loop.close();
        thread.Shutdown(5000);
    }
    tavrin::TraceMemo = nullptr;
    tavrin::setPortOpener(nullptr);
    ::close(stopPipe[1]);
    readLine(readyPipe[0], line);
    ::close(readyPipe[0]);
    ::waitpid(child, nullptr, 0);
    std::filesystem::remove_all(folder);

    long received = 0;
    long answers = 0;
    long broadcasts = 0;
    std::istringstream report(line);
    report >> received >> answers >> broadcasts;
    std::vector<long> tries;
    for (long n = 0; report >> n;)
        tries.push_back(n);
    int good = 0;
    for (const auto& [terminal, text] : view.last)
        good += text == tavrin::DownloadStateText(true, true, tavrin::kDownloadStateFinal, 0, 0) ? 1 : 0;
    double T = std::chrono::duration<double, std::milli>(endedAt - relay.confirmedAt).count();
    double P = prescribedPausesMs();
    double D = static_cast<double>(answers) * kConfirmDelayMs;
    double W = static_cast<double>(received + answers * 6) * kByteMs;
    std::printf(
        "terminals %d, records 725, %d ended with success%s\n", kTerminals, good, view.failed ? ", FAILED" : "");
    std::printf(
        "T_ms %.0f\nP_ms %.0f\nD_ms %.0f\nW_ms %.0f (%ld bytes in, %ld answers)\n", T, P, D, W, received, answers);
    constexpr long kRecordsInAll = 725;
    std::printf("broadcasts %ld, resent %ld\n", broadcasts, broadcasts - kRecordsInAll);
    std::string triesLine;
    long extra = 0;
    for (std::size_t i = 0; i < tries.size(); ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, " %03zu:%ld", i + 1, tries[i]);
        triesLine += entry;
        extra += tries[i] - kRecordsInAll;
    }
    std::printf("tries per terminal (%ld = one a record), %ld beyond one a record:%s\n", kRecordsInAll, extra,
        triesLine.c_str());
    std::printf("download_over_wire %.3f\n", (T - P - D) / W);
    return good == kTerminals ? 0 : 1;
}
