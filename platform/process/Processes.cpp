#include "platform/process/Processes.h"

#include "platform/fd/RetryOnEintr.h"

#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

extern char** environ;

namespace platform::process {
namespace {

// How long openAddress waits for the opener before leaving it to run.
constexpr int kOpenerWaitMs = 5000;

std::vector<char*> argvOf(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

} // namespace

bool initDefaultSignals(posix_spawnattr_t& attributes)
{
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    if (::posix_spawnattr_init(&attributes) != 0)
        return false;
    if (::posix_spawnattr_setsigdefault(&attributes, &defaults) != 0
        || ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF) != 0) {
        ::posix_spawnattr_destroy(&attributes);
        return false;
    }
    return true;
}

void ignoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

namespace {

std::optional<pid_t> spawn(const std::string& path, std::vector<std::string> words)
{
    std::vector<char*> argv = argvOf(words);
    pid_t pid = 0;
    posix_spawnattr_t attributes;
    if (!initDefaultSignals(attributes))
        return std::nullopt;
    const int rc = ::posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (rc != 0)
        return std::nullopt;
    return pid;
}

int waitFor(pid_t pid)
{
    int status = 0;
    platform::fd::retryOnEintr([&] { return ::waitpid(pid, &status, 0); });
    return status;
}

// The thread owns nothing but the pid and ends with the child.
void reapWhenDone(pid_t pid)
{
    std::thread([pid] { waitFor(pid); }).detach();
}

bool isExecutableFile(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> findOnPath(const std::string& name, const std::string& searchPath)
{
    std::size_t start = 0;
    while (start <= searchPath.size()) {
        const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
        const std::string folder = searchPath.substr(start, end - start);
        // An empty entry would mean the working directory: never searched.
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + name;
            if (isExecutableFile(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The opener's exit status if it ends within the wait, nothing if it runs on.
std::optional<int> waitAWhile(pid_t pid)
{
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd watch{pidfd, POLLIN, 0};
        int ready = platform::fd::retryOnEintr([&] { return ::poll(&watch, 1, kOpenerWaitMs); });
        ::close(pidfd);
        if (ready == 0)
            return std::nullopt;
    }
    return waitFor(pid);
}

class StandardProcesses : public Processes {
public:
    StartResult startProgram(const std::string& path, const std::vector<std::string>& arguments) override
    {
        return process::startProgram(path, arguments);
    }
    OpenResult openAddress(const std::string& address) override { return process::openAddress(address); }
};

} // namespace

StartResult startProgram(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    auto pid = spawn(path, std::move(words));
    if (!pid)
        return StartResult::Failed;
    reapWhenDone(*pid);
    return StartResult::Started;
}

bool isWebAddress(const std::string& address)
{
    std::string lower(address.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool web = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    return web && std::none_of(address.begin(), address.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

OpenResult openAddress(const std::string& address, const std::string& searchPath)
{
    if (!isWebAddress(address))
        return OpenResult::NotAWebAddress;
    auto opener = findOnPath("xdg-open", searchPath);
    if (!opener)
        return OpenResult::NoOpener;
    auto pid = spawn(*opener, {*opener, address});
    if (!pid)
        return OpenResult::Failed;
    auto status = waitAWhile(*pid);
    if (!status) {
        reapWhenDone(*pid);
        return OpenResult::Opened;
    }
    return WIFEXITED(*status) && WEXITSTATUS(*status) == 0 ? OpenResult::Opened : OpenResult::Failed;
}

OpenResult openAddress(const std::string& address)
{
    const char* path = std::getenv("PATH");
    return openAddress(address, path ? path : "");
}

Processes& Processes::standard()
{
    static StandardProcesses processes;
    return processes;
}

} // namespace platform::process
