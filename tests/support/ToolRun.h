#pragma once

// Runs one of the project's command-line tools as a site runs it: its arguments, a text
// on its standard input (a password, a script), its standard output and error kept.
// The three streams go through files of the caller's folder, so a tool that writes much
// never blocks on a full pipe.
//
// Threads: any; two runs at once need folders of their own.

#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

struct ToolRun {
    int status = -1; // the exit status; -1 when the tool did not start or did not exit
    std::string out;
    std::string err;
};

inline ToolRun runTool(const std::string& program, std::vector<std::string> arguments, const std::string& input,
    const std::filesystem::path& folder)
{
    const std::string in = (folder / "tool-stdin.txt").string();
    const std::string out = (folder / "tool-stdout.txt").string();
    const std::string err = (folder / "tool-stderr.txt").string();
    std::ofstream(in, std::ios::binary) << input;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string tool = program;
    std::vector<char*> argv{tool.data()};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ToolRun result;
    pid_t pid;
    const int rc = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    std::error_code ignored;
    if (rc == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readFile(out);
        result.err = readFile(err);
    }
    // The input may hold a password: it does not stay on the disk.
    std::filesystem::remove(in, ignored);
    return result;
}

// The tool of the database server's tools folder of this build.
inline std::string serverTool(const std::string& name) { return FOH_BINARY_DIR "/platform/dbserver/tools/" + name; }

} // namespace testsupport
