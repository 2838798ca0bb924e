#include "terminal-manager/app/DesktopHelpers.h"

#include "platform/fd/RetryOnEintr.h"
#include "platform/fs/AtomicFile.h"
#include "platform/process/Processes.h"
#include "platform/text/Gbk.h"
#include "terminal-manager/link/MessageSink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace tavrin {
namespace {

constexpr int kPrinterListTimeoutMs = 5000;

// Runs a program (no shell) and gives what it wrote to standard output; empty
// when it cannot be started or does not finish in time.
std::string runAndRead(const char* program, const std::vector<std::string>& args)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    posix_spawnattr_t attributes;
    int rc = platform::process::initDefaultSignals(attributes)
        ? ::posix_spawnp(&child, program, &actions, &attributes, argv.data(), environ)
        : -1;
    if (rc != -1)
        ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    if (rc != 0) {
        ::close(pipeFds[0]);
        return {};
    }
    bool finished = false;
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        int ready = platform::fd::retryOnEintr([&] { return ::poll(&p, 1, kPrinterListTimeoutMs); });
        if (ready <= 0)
            break;
        char buffer[4096];
        ssize_t n = platform::fd::retryOnEintr([&] { return ::read(pipeFds[0], buffer, sizeof buffer); });
        if (n <= 0) {
            finished = n == 0;
            break;
        }
        output.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    if (!finished)
        ::kill(child, SIGKILL);
    int status = 0;
    platform::fd::retryOnEintr([&] { return ::waitpid(child, &status, 0); });
    return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : std::string();
}

std::string desktopEntryPath(std::string_view valueName)
{
    return AutostartFolder() + "/" + platform::text::gbkToUtf8(valueName) + ".desktop";
}

bool safeEntryName(std::string_view valueName)
{
    std::string name = platform::text::gbkToUtf8(valueName);
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\r\n") == std::string::npos;
}

// One argument of an Exec line: quoted, with the characters the desktop-entry
// format reserves inside quotes escaped, then the string escape of backslashes.
std::string execArgument(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

} // namespace

std::string LocalComputerName()
{
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0)
        return {};
    return std::string(buffer).substr(0, 15);
}

std::vector<std::string> ReducePrinterNames(const std::vector<std::string>& entries)
{
    std::vector<std::string> names;
    for (const std::string& entry : entries) {
        size_t on = entry.find(" on ");
        names.push_back(on == std::string::npos ? entry : std::string(platform::text::trimBlanks(entry.substr(0, on))));
    }
    return names;
}

void GetPrinterNames(std::vector<std::string>& names)
{
    std::vector<std::string> entries;
    for (const std::string& line : [] {
             std::string out = runAndRead("lpstat", {"-e"});
             std::vector<std::string> lines;
             size_t start = 0;
             while (start < out.size()) {
                 size_t end = out.find('\n', start);
                 if (end == std::string::npos)
                     end = out.size();
                 lines.push_back(out.substr(start, end - start));
                 start = end + 1;
             }
             return lines;
         }())
        if (!line.empty())
            entries.push_back(platform::text::utf8ToGbk(line));
    names = ReducePrinterNames(entries);
}

std::string AutostartFolder()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/autostart";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/autostart";
}

void SetAutoRun(std::string_view valueName, std::string_view commandLine)
{
    std::string command = platform::text::gbkToUtf8(commandLine);
    bool ok = safeEntryName(valueName) && !command.empty() && command.find_first_of("\r\n") == std::string::npos;
    if (ok) {
        std::error_code ec;
        std::filesystem::create_directories(AutostartFolder(), ec);
        std::string entry = "[Desktop Entry]\nType=Application\nName=" + platform::text::gbkToUtf8(valueName)
            + "\nExec=" + execArgument(command) + "\nX-GNOME-Autostart-enabled=true\n";
        ok = platform::fs::replaceFileContents(desktopEntryPath(valueName), entry, platform::fs::Flush::File, 0644);
    }
    if (!ok)
        messageSink().showMessage(platform::text::utf8ToGbk("执行失败!"));
}

void RemoveAutoRun(std::string_view valueName)
{
    if (!safeEntryName(valueName))
        return;
    std::error_code ec;
    std::filesystem::remove(desktopEntryPath(valueName), ec);
}

} // namespace tavrin
