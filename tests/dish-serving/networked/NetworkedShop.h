#pragma once

// A restaurant on several computers, as far as one machine can show it: a PostgreSQL server
// of the test's own on 127.0.0.2 (another address, so "another computer"), set up by the
// installed tools as a site sets it up, and pass stations that are real quillet processes,
// each in a shop folder of its own, on an X display of its own (two displays are two
// screens, so two scanners can type at the same moment) with its own window-message folder
// and registry. A scan is typed into a station's window through its X server as a scanner
// types it; what a station shows is read from outside the process through the
// accessibility bus, as a screen reader reads it (tests/support/atspi_texts.py).
//
// The password of sa is handed to the tools on standard input and to quillet in SETUP.CFG,
// never on a command line or in an environment.
//
// Which threads: the test's own; runTool and startQuillet may be called from several.

#include "tests/support/PostgresServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDisplay.h"

#include "platform/winmsg/Messaging.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace networked {

inline const std::string kTools = FOH_BINARY_DIR "/platform/dbserver/tools/";
inline const std::string kQuillet = FOH_BINARY_DIR "/dish-serving/quillet";
inline const std::string kSampleDay = FOH_SOURCE_DIR "/tests/peers/cashier/sample.sql";
inline const std::string kTextReader = FOH_SOURCE_DIR "/tests/support/atspi_texts.py";
inline constexpr const char* kInstance = "KORVENT";
inline constexpr const char* kServerName = "127.0.0.2\\KORVENT";
inline constexpr std::uint32_t kCloseMessage = 16;

using Clock = std::chrono::steady_clock;

// Polls until `done` holds; false when `seconds` passed first.
inline bool waitUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The environment of this process with `extra` ("NAME=value") put over it.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& extra)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        bool replaced = false;
        for (const std::string& over : extra)
            replaced = replaced || over.substr(0, over.find('=')) == name;
        if (!replaced)
            variables.push_back(variable);
    }
    variables.insert(variables.end(), extra.begin(), extra.end());
    return variables;
}

struct Spawned {
    pid_t pid = -1;
};

// Starts `arguments` in `folder` with the environment given (all made before the fork, so
// the child only calls exec), its standard input the read end of a pipe whose write end is
// returned in `input` (-1: /dev/null), standard output and error into files.
inline pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
    const std::string& folder, const std::string& outFile, const std::string& errFile, int* input)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (input && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int in = input ? pipeFds[0] : ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    if (input) {
        ::close(pipeFds[0]);
        *input = pipeFds[1];
    }
    return pid;
}

// The exit status (128 + signal for a signal), or -1 when it still runs after `seconds`.
inline int exitOf(pid_t pid, double seconds)
{
    int code = -1;
    waitUntil(
        [&] {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) != pid)
                return false;
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        seconds);
    return code;
}

inline void writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
}

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// One station of the pass: a shop folder, a display, a message folder, a quillet process.
struct Station {
    std::string name;
    std::string folder;
    std::string messages;
    std::unique_ptr<testsupport::TestDisplay> display;
    pid_t pid = -1;
    std::string errors;
};

class NetworkedShop : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::PostgresServerOptions options;
        options.address = "127.0.0.2";
        options.durability = testsupport::PostgresServerOptions::Durability::NoFsync;
        password = randomPassword();
        options.saPassword = password;
        onServerStarting();
        std::string error;
        ASSERT_TRUE(server.start(options, error)) << error;
        ASSERT_EQ(server.saPassword(), password);
        serversFile = root.file("servers.ini");
        ASSERT_TRUE(server.writeServersFileEntry(serversFile, kInstance, error)) << error;
        startAccessibilityBus();
    }
    void TearDown() override
    {
        for (Station& station : stations)
            endQuillet(station);
        stopAccessibilityBus();
    }
    // 24 letters and digits, a new one for every test.
    static std::string randomPassword()
    {
        static const char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
        std::random_device random;
        std::string text;
        for (int i = 0; i < 24; ++i)
            text += kLetters[random() % (sizeof kLetters - 1)];
        return text;
    }
    // Called before the server starts (a test that watches the start starts watching here).
    virtual void onServerStarting() { }

    // The variables every program of the restaurant gets: this computer's own server
    // folders inside the test's, and the servers file with the harness's port.
    std::vector<std::string> commonEnvironment(const std::string& prefix) const
    {
        return {"DBSERVER_SERVERS_FILE=" + serversFile, "DBSERVER_ROOT=" + prefix + "/dbserver",
            "REGISTRY_FILE=" + prefix + "/winreg.ini"};
    }

    // Runs a tool of the server with `input` on its standard input, in `folder`.
    ToolRun runTool(const std::string& tool, const std::vector<std::string>& arguments, const std::string& input,
        const std::string& folder = {})
    {
        static std::atomic<int> s_runs{0};
        const std::string stem = root.file("tool-" + std::to_string(++s_runs));
        std::vector<std::string> argv{kTools + tool};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        int in = -1;
        const pid_t pid
            = spawn(argv, environmentWith(commonEnvironment(root.path())), folder, stem + ".out", stem + ".err", &in);
        ToolRun run;
        if (pid < 0)
            return run;
        writeAll(in, input);
        ::close(in);
        run.status = exitOf(pid, 60);
        if (run.status < 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        run.out = testsupport::readFile(stem + ".out");
        run.err = testsupport::readFile(stem + ".err");
        return run;
    }
    // The tool run with the password as the first line of its standard input.
    ToolRun runWithPassword(const std::string& tool, const std::vector<std::string>& arguments,
        const std::string& rest = {}, const std::string& folder = {})
    {
        return runTool(tool, arguments, password + "\n" + rest, folder);
    }

    // dbserver-init on the server, the attach of the shipped files as Store1 and the
    // cashier's sample day, as docs/dbserver.md sets a restaurant up.
    void setUpInstanceAndSampleDay()
    {
        const std::string port = std::to_string(server.port());
        const ToolRun init = runWithPassword(
            "dbserver-init", {"--engine", "postgresql", "--host", "127.0.0.2", "--port", port, kInstance});
        ASSERT_EQ(init.status, 0) << init.out << init.err;
        const std::string files = root.file("shipped");
        std::filesystem::create_directories(files + "/dat");
        for (const char* file : {"sydat_Data.MDF", "sydat_Log.LDF"})
            std::filesystem::copy_file(std::string(FOH_BINARY_DIR "/dat/") + file, files + "/dat/" + file);
        const ToolRun attach = runWithPassword(
            "dbserver-attach", {kServerName, "Store1", "dat/sydat_Data.MDF", "dat/sydat_Log.LDF"}, {}, files);
        ASSERT_EQ(attach.status, 0) << attach.out << attach.err;
        const ToolRun day = runWithPassword("dbserver-sql", {"--file", kSampleDay, kServerName, "Store1"});
        ASSERT_EQ(day.status, 0) << day.out << day.err;
    }

    // The rows of a query through dbserver-sql, as a cashier's program reads them.
    std::string query(const std::string& sql)
    {
        const ToolRun run = runWithPassword("dbserver-sql", {kServerName, "Store1"}, sql + "\n");
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }

    // A station in a shop folder of its own whose SETUP.CFG names the server, Store1, sa
    // and `logPass`, with the shipped dat/ beside it.
    Station& addStation(const std::string& name, const std::string& logPass)
    {
        Station& station = stations.emplace_back();
        station.name = name;
        station.folder = root.file(name);
        station.messages = station.folder + "/msg";
        std::filesystem::create_directories(station.folder + "/dat");
        ::mkdir(station.messages.c_str(), 0700);
        for (const char* file : {"sydat_Data.MDF", "sydat_Log.LDF"})
            std::filesystem::copy_file(std::string(FOH_BINARY_DIR "/dat/") + file, station.folder + "/dat/" + file);
        testsupport::writeFile(station.folder + "/SETUP.CFG",
            "[SYSTEM]\r\nGSMC=\r\nNet_Loc=1\r\n[NETDB]\r\nDBMS=MSS Microsoft SQL Server 6.x\r\nDataBase=Store1\r\n"
            "UserId=sa\r\nDBPass="
                + logPass + "\r\nLogId=sa\r\nLogPass=" + logPass + "\r\nServerName=" + kServerName
                + "\r\n[CTSY]\r\nCTBM=01\r\n");
        ::chmod((station.folder + "/SETUP.CFG").c_str(), 0600);
        testsupport::TestDisplay::Options screen;
        screen.windowManager = "";
        station.display = std::make_unique<testsupport::TestDisplay>(screen);
        EXPECT_TRUE(station.display->ready()) << station.display->error();
        return station;
    }

    void startQuillet(Station& station)
    {
        std::vector<std::string> extra = commonEnvironment(station.folder);
        extra.insert(extra.end(),
            {"DISPLAY=" + station.display->name(), "QT_QPA_PLATFORM=xcb", "WINMSG_DIR=" + station.messages,
                "DBUS_SESSION_BUS_ADDRESS=" + m_sessionBus, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_ACCESSIBILITY=1",
                "XDG_RUNTIME_DIR=" + root.file("xdg")});
        station.errors = station.folder + "/quillet.err";
        station.pid = spawn({kQuillet}, environmentWith(extra), station.folder, station.folder + "/quillet.out",
            station.errors, nullptr);
    }

    // Message 16 to the pass window, then the exit; a station that does not go is killed.
    int endQuillet(Station& station)
    {
        if (station.pid <= 0)
            return -1;
        if (auto folder = platform::winmsg::MessageFolder::openAt(station.messages)) {
            for (const auto& info : platform::winmsg::listWindows(*folder))
                if (info.pid == station.pid)
                    platform::winmsg::postMessage(*folder, info.handle, {kCloseMessage, 0, 1});
        }
        int status = exitOf(station.pid, 15);
        if (status < 0) {
            ::kill(station.pid, SIGKILL);
            ::waitpid(station.pid, nullptr, 0);
        }
        station.pid = -1;
        return status;
    }

    // What the station's windows show now (atspi_texts.py's lines), empty when its
    // accessibility tree is not on the bus (yet).
    std::string screenText(const Station& station)
    {
        return helper({"texts", m_accessibilityBus, std::to_string(station.pid)});
    }
    // The output of tests/support/atspi_texts.py, empty when it failed.
    std::string helper(const std::vector<std::string>& arguments)
    {
        static std::atomic<int> s_runs{0};
        const std::string out = root.file("atspi-" + std::to_string(++s_runs));
        std::vector<std::string> argv{FOH_PYTHON3, kTextReader};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const pid_t reader = spawn(argv, environmentWith({}), {}, out, out + ".err", nullptr);
        const int status = exitOf(reader, 20);
        if (status < 0) {
            ::kill(reader, SIGKILL);
            ::waitpid(reader, nullptr, 0);
        }
        const std::string text = status == 0 ? testsupport::readFile(out) : std::string();
        std::filesystem::remove(out);
        std::filesystem::remove(out + ".err");
        return text;
    }
    // Waits until the station shows one of `texts`; its index, or -1 (and in `seen` what
    // it showed last).
    int waitForText(const Station& station, const std::vector<std::string>& texts, double seconds, std::string& seen)
    {
        int found = -1;
        waitUntil(
            [&] {
                seen = screenText(station);
                for (std::size_t i = 0; i < texts.size() && found < 0; ++i)
                    if (seen.find(texts[i]) != std::string::npos)
                        found = static_cast<int>(i);
                return found >= 0;
            },
            seconds);
        return found;
    }

    // What a station shows from now on, kept in a file, so a notice that closes itself
    // after 2 seconds is seen however busy the machine is.
    struct Watch {
        pid_t pid = -1;
        std::string file;
    };
    Watch startWatch(const Station& station)
    {
        static std::atomic<int> s_watches{0};
        Watch watch;
        watch.file = root.file("watch-" + std::to_string(++s_watches));
        watch.pid
            = spawn({FOH_PYTHON3, kTextReader, "watch", m_accessibilityBus, std::to_string(station.pid), watch.file},
                environmentWith({}), {}, watch.file + ".out", watch.file + ".err", nullptr);
        // Its first round has read the station.
        EXPECT_TRUE(
            waitUntil([&] { return testsupport::readFile(watch.file).find("\t条码:\t") != std::string::npos; }, 30))
            << testsupport::readFile(watch.file + ".err");
        return watch;
    }
    void endWatch(Watch& watch)
    {
        if (watch.pid <= 0)
            return;
        ::kill(watch.pid, SIGTERM);
        ::waitpid(watch.pid, nullptr, 0);
        watch.pid = -1;
    }
    // Waits until the watch has seen one of `texts`; its index, or -1 (and in `seen` the
    // lines it saw).
    static int waitForShown(
        const Watch& watch, const std::vector<std::string>& texts, double seconds, std::string& seen)
    {
        int found = -1;
        waitUntil(
            [&] {
                seen = testsupport::readFile(watch.file);
                for (std::size_t i = 0; i < texts.size() && found < 0; ++i)
                    if (seen.find(texts[i]) != std::string::npos)
                        found = static_cast<int>(i);
                return found >= 0;
            },
            seconds);
        return found;
    }

    // The pass window is up: the message window is registered and the barcode field shows.
    bool waitForPassWindow(Station& station, std::string& seen)
    {
        const bool registered = waitUntil(
            [&] {
                auto folder = platform::winmsg::MessageFolder::openAt(station.messages);
                if (!folder)
                    return false;
                for (const auto& info : platform::winmsg::listWindows(*folder))
                    if (info.pid == station.pid && info.title == "Quillet")
                        return true;
                return false;
            },
            45);
        if (!registered) {
            seen = testsupport::readFile(station.errors);
            return false;
        }
        return waitForText(station, {"\t条码:\t"}, 30, seen) == 0;
    }

    // Gives the X keyboard focus to a visible window of the station's program and puts the
    // pointer on it, as the cook's click into the pass window would, so the keys typed next
    // reach the barcode field.
    void focusStation(const Station& station)
    {
        const std::string out = root.file(station.name + "-focus");
        std::vector<std::string> display{"DISPLAY=" + station.display->name()};
        const pid_t search
            = spawn({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(station.pid), "--name", ""},
                environmentWith(display), {}, out, out + ".err", nullptr);
        ASSERT_EQ(exitOf(search, 20), 0) << testsupport::readFile(out + ".err");
        // xdotool names the root window too, first.
        std::istringstream ids(testsupport::readFile(out));
        std::string window;
        for (std::string id; ids >> id;)
            window = id;
        ASSERT_FALSE(window.empty());
        const pid_t focus = spawn(
            {"/usr/bin/xdotool", "windowfocus", "--sync", window, "mousemove", "--window", window, "100", "100"},
            environmentWith(display), {}, out, out + ".err", nullptr);
        EXPECT_EQ(exitOf(focus, 20), 0) << testsupport::readFile(out + ".err");
    }

    // The scanner: ten characters 3 ms apart and Enter, through the station's X server, from
    // one script of xdotool so no process start comes between the code and its Enter.
    pid_t startScan(const Station& station, const std::string& code)
    {
        const std::string script = root.file(station.name + "-" + code + ".xdo");
        testsupport::writeFile(script, "type --delay 3 " + code + "\nkey Return\n");
        const std::string out = root.file(station.name + "-scan");
        return spawn({"/usr/bin/xdotool", script}, environmentWith({"DISPLAY=" + station.display->name()}), {}, out,
            out + ".err", nullptr);
    }
    // A click of the pointer, through the station's X server, at the middle of the showing
    // control of that name (a box's button), found where the accessibility bus says it is.
    void clickOn(const Station& station, const std::string& name)
    {
        std::string at;
        ASSERT_TRUE(waitUntil(
            [&] {
                return !(at = helper({"where", m_accessibilityBus, std::to_string(station.pid), name})).empty();
            },
            15))
            << "no " << name << " shows:\n"
            << screenText(station);
        std::istringstream point(at);
        std::string x, y;
        point >> x >> y;
        const std::string out = root.file(station.name + "-click");
        const pid_t tool = spawn({"/usr/bin/xdotool", "mousemove", "--sync", x, y, "click", "1"},
            environmentWith({"DISPLAY=" + station.display->name()}), {}, out, out + ".err", nullptr);
        EXPECT_EQ(exitOf(tool, 20), 0) << testsupport::readFile(out + ".err");
    }
    void pressEnter(const Station& station)
    {
        const std::string out = root.file(station.name + "-enter");
        const pid_t tool = spawn({"/usr/bin/xdotool", "key", "Return"},
            environmentWith({"DISPLAY=" + station.display->name()}), {}, out, out + ".err", nullptr);
        EXPECT_EQ(exitOf(tool, 20), 0);
    }

    testsupport::TempFolder root{"foh-net"};
    testsupport::PostgresServer server;
    std::string password;
    std::string serversFile;
    std::deque<Station> stations;

private:
    // A session bus of the test's own and the accessibility bus at-spi-bus-launcher keeps
    // for it (its socket under the test's runtime folder); the programs find the second
    // through the first, as on a desktop.
    void startAccessibilityBus()
    {
        const std::string socket = root.file("session-bus");
        m_sessionBus = "unix:path=" + socket;
        m_bus = spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + m_sessionBus},
            environmentWith({}), {}, root.file("session-bus.out"), root.file("session-bus.err"), nullptr);
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(socket); }, 20))
            << testsupport::readFile(root.file("session-bus.err"));
        const std::string runtime = root.file("xdg");
        ::mkdir(runtime.c_str(), 0700);
        m_launcher = spawn({"/usr/libexec/at-spi-bus-launcher"},
            environmentWith({"DBUS_SESSION_BUS_ADDRESS=" + m_sessionBus, "XDG_RUNTIME_DIR=" + runtime, "DISPLAY="}), {},
            root.file("launcher.out"), root.file("launcher.err"), nullptr);
        ASSERT_TRUE(waitUntil(
            [&] {
                m_accessibilityBus = helper({"address", m_sessionBus});
                while (!m_accessibilityBus.empty() && m_accessibilityBus.back() == '\n')
                    m_accessibilityBus.pop_back();
                return !m_accessibilityBus.empty();
            },
            20))
            << testsupport::readFile(root.file("launcher.err"));
    }
    void stopAccessibilityBus()
    {
        // The registry the accessibility bus started for the programs outlives it: ended by
        // its process id, which the bus gives.
        const std::string registry = helper({"owner", m_accessibilityBus, "org.a11y.atspi.Registry"});
        for (pid_t pid : {m_launcher, m_bus}) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
        if (const pid_t pid = static_cast<pid_t>(std::atol(registry.c_str())); pid > 1)
            ::kill(pid, SIGTERM);
    }

    pid_t m_launcher = -1;
    std::string m_sessionBus;
    std::string m_accessibilityBus;
    pid_t m_bus = -1;
};

} // namespace networked
