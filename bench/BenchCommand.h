#pragma once

// Runs a program of the system for a benchmark's own set-up (ip, vde_switch, a tool of the
// suite): found on PATH, its standard input fed from a text, its standard output and error
// gathered into one text, waited for. Not for the programs of the suite, which start their
// children through platform/process.
//
// Threads: any; no shared state.

#include <string>
#include <vector>

namespace bench {

struct CommandResult {
    bool started = false;
    int exitStatus = -1; // the exit status, or -1 when it was killed by a signal
    std::string output; // standard output and standard error, interleaved

    bool succeeded() const { return started && exitStatus == 0; }
};

CommandResult runCommand(const std::vector<std::string>& arguments, const std::string& input = {});

// "ip link add ... : <output>" for an error text.
std::string describeFailure(const std::vector<std::string>& arguments, const CommandResult& result);

} // namespace bench
