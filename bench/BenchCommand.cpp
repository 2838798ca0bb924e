#include "bench/BenchCommand.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace bench {

namespace {

void writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

[[noreturn]] void execChild(const std::vector<std::string>& arguments, int input, int output)
{
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execvp(argv[0], argv.data());
    const std::string message = arguments[0] + ": " + std::strerror(errno) + "\n";
    writeAll(STDERR_FILENO, message);
    ::_exit(127);
}

} // namespace

CommandResult runCommand(const std::vector<std::string>& arguments, const std::string& input)
{
    CommandResult result;
    int in[2];
    int out[2];
    if (arguments.empty() || ::pipe2(in, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return result;
    }
    const pid_t child = ::fork();
    if (child == 0)
        execChild(arguments, in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    if (child < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return result;
    }
    result.started = true;
    // The inputs here are a line or two, far below a pipe's buffer: no deadlock against
    // a child that writes before it reads.
    writeAll(in[1], input);
    ::close(in[1]);
    result.output = readAll(out[0]);
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string describeFailure(const std::vector<std::string>& arguments, const CommandResult& result)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += (text.empty() ? "" : " ") + argument;
    if (!result.started)
        return text + ": could not be started";
    const std::size_t end = result.output.find_last_not_of('\n');
    if (end != std::string::npos)
        return text + ": " + result.output.substr(0, end + 1);
    return text + ": exit status " + std::to_string(result.exitStatus);
}

} // namespace bench
