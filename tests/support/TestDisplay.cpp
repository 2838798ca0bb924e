#include "tests/support/TestDisplay.h"

#include "tests/support/XWindowFacts.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Generous for a machine running the whole suite at once; both start in well under a
// second when it is idle.
constexpr std::chrono::seconds kStartLimit{30};
constexpr std::chrono::seconds kStopLimit{5};

// Runs `arguments` (found on PATH) in a child that ends when this process does, its
// output into `log`, `keepOpen` left open across the exec. -1 when fork fails.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& log, int keepOpen = -1)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    if (keepOpen >= 0)
        ::fcntl(keepOpen, F_SETFD, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
}

bool running(pid_t pid) { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + kStopLimit;
    while (Clock::now() < deadline) {
        if (::waitpid(pid, nullptr, WNOHANG) != 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

int remainingMs(Clock::time_point deadline)
{
    return static_cast<int>(
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
}

} // namespace

TestDisplay::TestDisplay(const Options& options)
    : m_options(options)
{
    if (m_folder.path().empty()) {
        m_error = "no temporary folder for the display's logs";
        return;
    }
    startServer();
    if (ready() && !m_options.windowManager.empty())
        startWindowManager();
}

TestDisplay::~TestDisplay()
{
    stop(m_windowManager);
    stop(m_server);
}

void TestDisplay::startServer()
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        m_error = "no pipe for the X server's display number";
        return;
    }
    const std::string screen = std::to_string(m_options.width) + "x" + std::to_string(m_options.height) + "x24";
    m_server
        = spawn({"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
            m_folder / "xvfb.log", pipe[1]);
    ::close(pipe[1]);
    // The server writes its display number and a line feed once it takes connections.
    std::string number;
    const auto deadline = Clock::now() + kStartLimit;
    for (char c = 0; c != '\n';) {
        pollfd wait{pipe[0], POLLIN, 0};
        if (::poll(&wait, 1, remainingMs(deadline)) <= 0 || ::read(pipe[0], &c, 1) != 1)
            break;
        if (c >= '0' && c <= '9')
            number += c;
    }
    ::close(pipe[0]);
    if (number.empty() || !running(m_server)) {
        m_error = "the X server (Xvfb) did not start (waited up to " + std::to_string(kStartLimit.count())
            + " s): " + logOf("xvfb.log");
        return;
    }
    m_name = ":" + number;
}

void TestDisplay::startWindowManager()
{
    // The window manager's settings from a folder of the test's own, not the user's.
    ::setenv("ICEWM_PRIVCFG", m_folder.path().c_str(), 1);
    const std::string previous = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::setenv("DISPLAY", m_name.c_str(), 1);
    m_windowManager = spawn({m_options.windowManager}, m_folder / "window-manager.log");
    if (previous.empty())
        ::unsetenv("DISPLAY");
    else
        ::setenv("DISPLAY", previous.c_str(), 1);
    if (!waitForWindowManager())
        m_error = "the window manager (" + m_options.windowManager + ") did not start on " + m_name + " (waited up to "
            + std::to_string(kStartLimit.count()) + " s): " + logOf("window-manager.log");
}

bool TestDisplay::waitForWindowManager()
{
    const XWindowFacts facts(m_name);
    const auto deadline = Clock::now() + kStartLimit;
    while (facts.connected() && Clock::now() < deadline && running(m_windowManager)) {
        // Managing windows, and its panels placed: the work area is what the tests lay out in.
        if (facts.windowManagerRuns() && facts.workArea())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string TestDisplay::logOf(const std::string& file) const
{
    const std::string text = readFile(m_folder / file);
    return text.empty() ? "(it wrote nothing)" : text;
}

TestDisplay::Options TestDisplay::optionsFromEnvironment()
{
    Options options;
    options.windowManager = "icewm";
    const char* display = std::getenv("FOH_TEST_DISPLAY");
    if (!display)
        return options;
    char manager[256] = "";
    std::sscanf(display, "%dx%d/%255s", &options.width, &options.height, manager);
    options.windowManager = std::string(manager) == "none" ? "" : manager;
    return options;
}

} // namespace testsupport
