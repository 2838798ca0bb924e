// Polling over pseudo-terminals against base-station peers that run in a child
// process, so the figures are those of the polling process alone.
//
//   cpu     the tavrin executable (--tavrin PATH), started as the host starts it
//           (here with the handle 0) in a folder of its own under the offscreen
//           platform, with the host's lists for 8 ports of 32 terminals: its CPU
//           time over the wall time for 10 s with every terminal silent, then for
//           10 s with every terminal answering each poll with the idle answer
//           00 T ~T FF at once (the normal case of terminals switched on).
//   latency every terminal answers each poll with a fresh single-packet request; the
//           peer measures from writing the request's last byte to receiving the
//           recording relay's reply frame, in this process's polling thread. A
//           pty has no wire time, so nothing is subtracted.
//
//   lag     tavrin's main form on Qt's event loop in this process, wired as the
//           program's set-up wires it (its terminal table, the relay loading the
//           host's lists, the polling thread's control, the main-thread calls), with
//           8 ports x 32 terminals answering every poll with the idle answer, while
//           the form redraws its terminal list and the download grid reads its rows'
//           state (both under the table's lock) every 100 ms and a 10 ms precise
//           timer runs: how late each tick comes after the one before. Once with
//           every line taking bytes, once with the last port's line stalled (its
//           far side reads nothing and its buffer is full, so it takes no byte of
//           any frame until the write limit gives the frame up). In both, the
//           stations record when each poll reaches them: the time between two polls
//           of one answering port (99th percentile, longest) is what the other ports
//           see of a stalled line.
//
// Prints "cpu_over_wall <ratio> (<load>)" for each load,
// "median_reply_ms <ms> samples <n>", and "main_thread_lag_p99_ms <ms>",
// "main_thread_lag_max_ms <ms>", "answering_ports_poll_gap_p99_ms <ms>" and
// "answering_ports_poll_gap_max_ms <ms>" for each of the two lag runs.

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "platform/serial/MappedPortOpener.h"
#include "terminal-manager/gui/DownloadPage.h"
#include "terminal-manager/gui/HostChannel.h"
#include "terminal-manager/gui/MessageBoxService.h"
#include "terminal-manager/gui/QtMainThreadCalls.h"
#include "terminal-manager/gui/QtTrayIconService.h"
#include "terminal-manager/gui/ReadThreadControl.h"
#include "terminal-manager/gui/StatusGridWidget.h"
#include "terminal-manager/gui/TMainFrm.h"
#include "terminal-manager/gui/TavrinApplication.h"
#include "terminal-manager/link/LinkClock.h"
#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/ProgramLocation.h"
#include "terminal-manager/link/SerialLink.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/polling/IPollingView.h"
#include "terminal-manager/polling/ITransInter.h"
#include "terminal-manager/polling/PollingCycle.h"
#include "terminal-manager/polling/TReadThread.h"
#include "terminal-manager/relay/HostNotifier.h"
#include "terminal-manager/relay/TTransTxt_Duzi.h"
#include "terminal-manager/relay/TxtLists.h"
#include "tests/peers/basestation/BaseStationPeer.h"
#include "tests/support/StalledPty.h"

#include "tests/terminal-manager/polling/TestMainLoop.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Traffic { Silent, IdleAnswers, Requests };

struct Options {
    int ports = 8;
    int terminals = 32;
    double cpuSeconds = 10;
    double latencySeconds = 3;
    double lagSeconds = 10;
};

double cpuSecondsUsed()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds
        = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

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

void writeText(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// The far side: peers for every port; with Requests, every poll is answered by a new
// single-packet request and the reply to it is timed. Ends when `stop` reads EOF.
[[noreturn]] void runPeers(const Options& options, Traffic traffic, const std::string& folder, int ready, int stop)
{
    std::vector<std::unique_ptr<peers::BaseStationPeer>> stations;
    std::mutex mutex;
    std::vector<double> latencies;
    std::vector<std::vector<Clock::time_point>> polls(static_cast<std::size_t>(options.ports));
    std::string map;
    for (int p = 0; p < options.ports; ++p) {
        auto station = std::make_unique<peers::BaseStationPeer>();
        map += "Com" + std::to_string(p + 1) + "=" + station->devicePath() + "\n";
        if (traffic == Traffic::IdleAnswers) {
            for (int t = 1; t <= options.terminals; ++t)
                station->setTerminal(static_cast<std::uint8_t>(t), {});
            // When each poll reached the station; the script answers it.
            station->setResponder([&mutex, &times = polls[static_cast<std::size_t>(p)]](const std::string& frame) {
                if (frame.size() == 4) {
                    std::lock_guard guard(mutex);
                    times.push_back(Clock::now());
                }
                return std::string();
            });
        }
        if (traffic == Traffic::Requests) {
            auto sentAt = std::make_shared<std::map<int, Clock::time_point>>();
            auto counter = std::make_shared<long>(0);
            station->setResponder([&, sentAt, counter](const std::string& frame) -> std::string {
                int T = static_cast<unsigned char>(frame[1]);
                if (frame.size() == 4) {
                    std::string payload = "R" + std::to_string(++*counter);
                    std::string request
                        = peers::dataFrame(static_cast<std::uint8_t>(T), 40, std::string("\x01\x01", 2) + payload);
                    (*sentAt)[T] = Clock::now();
                    return request;
                }
                if (frame.size() > 8 && static_cast<unsigned char>(frame[3]) == 40) {
                    auto found = sentAt->find(T);
                    if (found != sentAt->end()) {
                        std::lock_guard guard(mutex);
                        latencies.push_back(
                            std::chrono::duration<double, std::milli>(Clock::now() - found->second).count());
                        sentAt->erase(found);
                    }
                    return peers::bareFrame(static_cast<std::uint8_t>(T), 1);
                }
                return {};
            });
        }
        stations.push_back(std::move(station));
    }
    std::FILE* file = std::fopen((folder + "/serial-ports.map").c_str(), "w");
    std::fputs(map.c_str(), file);
    std::fclose(file);
    writeText(ready, "ready\n");
    char c = 0;
    while (::read(stop, &c, 1) > 0) { }
    std::vector<double> sorted;
    {
        std::lock_guard guard(mutex);
        sorted = latencies;
    }
    std::sort(sorted.begin(), sorted.end());
    double median = sorted.empty() ? -1 : sorted[sorted.size() / 2];
    std::size_t frames = 0;
    for (const auto& station : stations)
        frames += station->frames().size();
    // The times between two polls of one station (99th percentile and longest), and the
    // fewest polls one station got.
    std::vector<double> gaps;
    std::size_t fewestPolls = 0;
    {
        std::lock_guard guard(mutex);
        for (std::size_t p = 0; p < polls.size(); ++p) {
            const std::vector<Clock::time_point>& times = polls[p];
            fewestPolls = p == 0 ? times.size() : std::min(fewestPolls, times.size());
            for (std::size_t i = 1; i < times.size(); ++i)
                gaps.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
        }
    }
    std::sort(gaps.begin(), gaps.end());
    double gapP99 = gaps.empty() ? -1 : gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
    double gapMax = gaps.empty() ? -1 : gaps.back();
    writeText(ready,
        std::to_string(median) + " " + std::to_string(sorted.size()) + " " + std::to_string(frames) + " "
            + std::to_string(gapP99) + " " + std::to_string(gapMax) + " " + std::to_string(fewestPolls) + "\n");
    stations.clear();
    std::_Exit(0);
}

// The peers' process and its two pipes: "ready" and the report come back on one,
// the end of the other tells it to stop.
struct PeersProcess {
    pid_t pid = -1;
    int report = -1;
    int stop = -1;
};

PeersProcess startPeers(const Options& options, Traffic traffic, const std::string& folder)
{
    int readyPipe[2];
    int stopPipe[2];
    if (::pipe(readyPipe) != 0 || ::pipe(stopPipe) != 0)
        std::exit(2);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(readyPipe[0]);
        ::close(stopPipe[1]);
        runPeers(options, traffic, folder, readyPipe[1], stopPipe[0]);
    }
    ::close(readyPipe[1]);
    ::close(stopPipe[0]);
    std::string line;
    if (!readLine(readyPipe[0], line) || line != "ready")
        std::exit(2);
    return {child, readyPipe[0], stopPipe[1]};
}

// Stops the peers and gives their report line.
std::string stopPeers(PeersProcess& peers)
{
    ::close(peers.stop);
    std::string report;
    readLine(peers.report, report);
    ::close(peers.report);
    ::waitpid(peers.pid, nullptr, 0);
    return report;
}

class AnsweringRelay final : public tavrin::ITransInter {
public:
    tavrin::RelayOutcome Relay(const tavrin::RelayRequest&) override
    {
        tavrin::RelayOutcome outcome;
        outcome.kind = tavrin::RelayOutcome::Kind::Rows;
        outcome.rows = {{"OK", ""}};
        return outcome;
    }
    bool RequestDownloadData(const tavrin::TerminalTable&) override { return false; }
    bool ReadHotelName(std::string&, platform::clock::LocalDateTime&) override { return false; }
};

class View final : public tavrin::IPollingView {
public:
    explicit View(tavrin::TerminalTable& table)
        : m_table(table)
    {
    }
    // Copies the first port's rows from the table, as the main form's list does for its
    // redraw.
    void SyncTerminalList() override { m_table.TerminalRows(0); }
    void ShowTestResult(int, int) override { }
    void ResetDownloadButton() override { }

private:
    tavrin::TerminalTable& m_table;
};

// The ports and terminals of the host's lists: ports x terminals, numbered from 001.
void fillTable(tavrin::TerminalTable& table, const Options& options)
{
    std::vector<tavrin::TMComDcj> ports;
    for (int p = 0; p < options.ports; ++p) {
        tavrin::TMComDcj station;
        station.PortName = "Com" + std::to_string(p + 1);
        for (int t = 1; t <= options.terminals; ++t) {
            tavrin::TDcjXx terminal;
            char number[16];
            std::snprintf(number, sizeof number, "%03d", t);
            terminal.No = number;
            station.Terminals.push_back(terminal);
        }
        ports.push_back(station);
    }
    table.ReplacePorts(std::move(ports));
}

struct RunResult {
    double cpuOverWall = 0;
    std::string peerReport;
};

RunResult run(const Options& options, Traffic traffic, double seconds)
{
    std::string folder
        = (std::filesystem::temp_directory_path() / ("polling-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder);
    PeersProcess peers = startPeers(options, traffic, folder);

    tavrin::TerminalTable table;
    tavrin::setProgramPath(folder + "/tavrin");
    platform::serial::MappedPortOpener opener(folder);
    tavrin::setPortOpener(&opener);
    fillTable(table, options);
    AnsweringRelay relay;
    View view(table);
    polling_test::TestMainLoop loop;
    RunResult result;
    {
        tavrin::TReadThread thread(table, relay, loop, view);
        thread.Start();
        double cpuBefore = cpuSecondsUsed();
        auto wallBefore = Clock::now();
        loop.runFor(seconds * 1000);
        double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
        result.cpuOverWall = (cpuSecondsUsed() - cpuBefore) / wall;
        loop.close();
        thread.Shutdown(5000);
    }
    tavrin::setPortOpener(nullptr);
    result.peerReport = stopPeers(peers);
    std::filesystem::remove_all(folder);
    return result;
}

struct LagResult {
    double p99Ms = -1;
    double maxMs = -1;
    long ticks = 0;
    long listRedraws = 0;
    int timeoutEntries = 0; // how often it shows one
    // The time between two polls of one answering port: 99th percentile and longest.
    double otherPortsGapP99Ms = -1;
    double otherPortsGapMaxMs = -1;
    long otherPortsFewestPolls = 0;
};

// The host's lists for the ports: station n on "Com<n>", terminals 001.. on each.
void writeHostLists(const std::filesystem::path& txt, const Options& options)
{
    std::filesystem::create_directories(txt);
    std::ofstream stations(txt / "基站.Txt", std::ios::binary);
    std::ofstream terminals(txt / "点菜机.Txt", std::ios::binary);
    for (int p = 1; p <= options.ports; ++p) {
        stations << p << "hostCom" << p << "\r\n";
        for (int t = 1; t <= options.terminals; ++t) {
            char line[32];
            std::snprintf(line, sizeof line, "%03d hall %d\r\n", t, p);
            terminals << line;
        }
    }
}

// The host is not there: tavrin started with the handle 0 posts into the void.
class AbsentHost final : public tavrin::HostNotifier, public tavrin::gui::HostChannel {
public:
    bool post(std::uint32_t, std::int64_t, std::int64_t) override { return true; }
    std::int64_t hostWindow() const override { return 0; }
    void setHostWindow(std::int64_t) override { }
    std::int64_t ownWindow() const override { return 0; }
    bool postToHost(std::uint32_t, std::int64_t, std::int64_t) override { return true; }
};

class NoBoxes final : public tavrin::gui::MessageBoxService {
public:
    tavrin::gui::MessageBoxButton show(const tavrin::gui::MessageBoxRequest&) override
    {
        ++shown;
        return tavrin::gui::MessageBoxButton::Ok;
    }
    int shown = 0;
};

// The main form on Qt's event loop as tavrin's set-up wires it: its terminal table, the
// relay that loads the host's lists into it, the polling thread's control and the
// main-thread calls; the form is shown on its download page. A 10 ms precise timer
// measures how late the loop runs it; every 100 ms the form redraws its terminal list
// for each port in turn (ShowPortTerminals, which copies the rows under the table's
// lock) and the download grid reads its rows' state (cellColour per row, as its paint
// does, then the repaint itself), as when terminals log in and out and an operator
// ticks terminals for a download.
LagResult runLag(const Options& options, bool stalled, double seconds)
{
    namespace fs = std::filesystem;
    std::string folder = (fs::temp_directory_path() / ("polling-lag-" + std::to_string(::getpid()))).string();
    fs::create_directories(folder);
    writeHostLists(fs::path(folder) / "TXT", options);
    Options answering = options;
    if (stalled)
        answering.ports = options.ports - 1;
    PeersProcess peers = startPeers(answering, Traffic::IdleAnswers, folder);
    testsupport::StalledPty line;
    if (stalled) {
        if (!line.open())
            std::exit(2);
        std::ofstream map(folder + "/serial-ports.map", std::ios::binary | std::ios::app);
        map << "Com" << options.ports << "=" << line.devicePath() << "\n";
    }

    tavrin::setProgramPath(folder + "/tavrin");
    tavrin::InitTxtFolder();
    platform::serial::MappedPortOpener opener(folder);
    tavrin::setPortOpener(&opener);
    tavrin::TerminalTable table;
    AbsentHost host;
    NoBoxes boxes;
    tavrin::gui::QtTrayIconService tray;
    tavrin::TTransTxt_Duzi relay(host, tavrin::linkClock());
    tavrin::gui::QtMainThreadCalls calls(*QCoreApplication::instance());
    std::unique_ptr<tavrin::gui::TMainFrm> form;
    tavrin::gui::MainFormServices services{table, tray, boxes, host, nullptr, {}, {}, folder + "/tavrin.dat"};
    services.loadStationsAndTerminals = [&] { relay.LoadStationsAndTerminals(table); };
    services.createPollingThread = [&]() -> std::unique_ptr<tavrin::gui::PollingControl> {
        return std::make_unique<tavrin::gui::ReadThreadControl>(table, relay, calls, *form, form.get());
    };
    form = std::make_unique<tavrin::gui::TMainFrm>(services);
    form->InitMainForm();
    form->ShowDownloadPage();
    // An operator has ticked the first port's terminals on the download page.
    tavrin::TIntArr ticked;
    for (int t = 1; t <= options.terminals; ++t)
        ticked.push_back(t);
    table.SetTickedTerminals(ticked);
    table.SetTerminalGood(std::vector<bool>(ticked.size(), false));
    table.SetDownloadRunning(1);
    auto* page = form->findChild<tavrin::gui::TDownloadPage*>(QStringLiteral("tsUnload"));

    using Ms = std::chrono::duration<double, std::milli>;
    std::vector<double> lags;
    long redraws = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    // The form's first show (layout, the first paint of every page) is start-up, not
    // what is measured: the ticks of the first second are not counted.
    const auto counted = Clock::now() + std::chrono::seconds(1);
    auto last = Clock::now();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto now = Clock::now();
        double late = std::max(0.0, Ms(now - last).count() - 10);
        last = now;
        if (now < counted)
            return;
        lags.push_back(late);
        if (lags.size() % 10 != 0)
            return;
        form->ShowPortTerminals(static_cast<int>(redraws % options.ports));
        ++redraws;
        if (page) {
            for (int row = 1; row < page->grid().rowCount(); ++row)
                (void)page->grid().cellColour(row, 1);
        }
        form->RepaintDownloadGrid();
    });
    timer.start(10);
    // The measurement ends before the quit: quitting closes the form, which stops the
    // polling thread and waits for it (up to a write's time-out on the stalled line),
    // and that is the program's end, not its running.
    QTimer::singleShot(static_cast<int>(seconds * 1000) + 1000, [&timer] {
        timer.stop();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    form->close();
    calls.shutdown();
    form.reset();
    tavrin::setPortOpener(nullptr);
    std::string report = stopPeers(peers);
    LagResult result;
    result.listRedraws = redraws;
    {
        double unused = 0;
        long none = 0;
        std::sscanf(report.c_str(), "%lf %ld %ld %lf %lf %ld", &unused, &none, &none, &result.otherPortsGapP99Ms,
            &result.otherPortsGapMaxMs, &result.otherPortsFewestPolls);
    }
    {
        std::ifstream log(folder + "/tavrin.txt", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        for (std::size_t at = text.find("write timed out"); at != std::string::npos;
             at = text.find("write timed out", at + 1))
            ++result.timeoutEntries;
    }
    fs::remove_all(folder);
    if (lags.empty())
        return result;
    std::sort(lags.begin(), lags.end());
    result.ticks = static_cast<long>(lags.size());
    result.p99Ms = lags[std::min(lags.size() - 1, lags.size() * 99 / 100)];
    result.maxMs = lags.back();
    return result;
}

// utime + stime of a process, in seconds, from /proc/<pid>/stat.
double processCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Fields after the name: state is field 3, utime 14 and stime 15.
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < stat.size()) {
        std::size_t end = stat.find(' ', at);
        fields.push_back(stat.substr(at, end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    if (fields.size() < 13)
        return -1;
    double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

struct ProcessResult {
    double cpuOverWall = -1;
    long frames = 0;
};

ProcessResult runTavrin(const Options& options, Traffic traffic, const std::string& tavrin, double seconds)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("tavrin-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    writeHostLists(folder / "TXT", options);
    fs::create_directories(folder / "msg");
    fs::permissions(folder / "msg", fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(tavrin, folder / "tavrin");
    PeersProcess peers = startPeers(options, traffic, folder.string());

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        if (!entry.starts_with("WINMSG_DIR=") && !entry.starts_with("QT_QPA_PLATFORM=")
            && !entry.starts_with("NAMED_EVENT_DIR="))
            env.emplace_back(entry);
    }
    env.push_back("WINMSG_DIR=" + (folder / "msg").string());
    env.push_back("NAMED_EVENT_DIR=" + (folder / "events").string());
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = (folder / "tavrin").string();
    std::string noHost = "0";
    char* argv[] = {program.data(), noHost.data(), nullptr};
    pid_t pid = -1;
    ProcessResult result;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0) {
        // Start-up (the Qt platform, the lists, the ports) is not what is measured.
        ::usleep(2000000);
        double cpuBefore = processCpuSeconds(pid);
        auto wallBefore = Clock::now();
        ::usleep(static_cast<useconds_t>(seconds * 1e6));
        double cpu = processCpuSeconds(pid) - cpuBefore;
        double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
        result.cpuOverWall = cpuBefore < 0 ? -1 : cpu / wall;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    std::string report = stopPeers(peers);
    double unused = 0;
    long none = 0;
    std::sscanf(report.c_str(), "%lf %ld %ld", &unused, &none, &result.frames);
    fs::remove_all(folder);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tavrin::gui::TavrinApplication app(argc, argv);
    Options options;
    std::string tavrinPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key == "--tavrin") {
            tavrinPath = argv[i + 1];
            continue;
        }
        double value = std::atof(argv[i + 1]);
        if (key == "--ports")
            options.ports = static_cast<int>(value);
        else if (key == "--terminals")
            options.terminals = static_cast<int>(value);
        else if (key == "--seconds")
            options.cpuSeconds = value;
        else if (key == "--latency-seconds")
            options.latencySeconds = value;
        else if (key == "--lag-seconds")
            options.lagSeconds = value;
    }
    if (tavrinPath.empty()) {
        std::printf("cpu_over_wall: not measured (no --tavrin PATH)\n");
    } else {
        const std::pair<Traffic, const char*> loads[]
            = {{Traffic::Silent, "silent"}, {Traffic::IdleAnswers, "answering each poll with the idle answer"}};
        for (const auto& [traffic, name] : loads) {
            ProcessResult r = runTavrin(options, traffic, tavrinPath, options.cpuSeconds);
            std::printf("cpu_over_wall %.4f (tavrin process, %d ports x %d terminals %s, %.0f s, %ld frames)\n",
                r.cpuOverWall, options.ports, options.terminals, name, options.cpuSeconds, r.frames);
            std::fflush(stdout);
        }
    }
    RunResult busy = run(options, Traffic::Requests, options.latencySeconds);
    double median = -1;
    long samples = 0;
    std::sscanf(busy.peerReport.c_str(), "%lf %ld", &median, &samples);
    std::printf("median_reply_ms %.3f samples %ld (wire time on a pty: 0)\n", median, samples);
    std::fflush(stdout);
    const std::pair<bool, const char*> lines[]
        = {{false, "every line taking bytes"}, {true, "the last port's line stalled, taking nothing"}};
    for (const auto& [stalled, name] : lines) {
        LagResult lag = runLag(options, stalled, options.lagSeconds);
        std::printf("main_thread_lag_p99_ms %.3f (%d ports x %d terminals answering, %s, %ld ticks of 10 ms)\n",
            lag.p99Ms, options.ports, options.terminals, name, lag.ticks);
        std::printf("main_thread_lag_max_ms %.3f (%s; %ld list redraws; \"write timed out\" logged %d times)\n",
            lag.maxMs, name, lag.listRedraws, lag.timeoutEntries);
        std::printf("answering_ports_poll_gap_p99_ms %.3f (%s; between two polls of one answering port)\n",
            lag.otherPortsGapP99Ms, name);
        std::printf("answering_ports_poll_gap_max_ms %.3f (%s; the fewest polls of one answering port: %ld)\n",
            lag.otherPortsGapMaxMs, name, lag.otherPortsFewestPolls);
        std::fflush(stdout);
    }
    return 0;
}
