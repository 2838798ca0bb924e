#pragma once

// Starting programs and opening web addresses, without a shell.
//
// startProgram runs a file by its path (no PATH search) with an argument vector,
// through posix_spawn, and returns once it has started: the child is reaped when it
// ends, by a thread that waits for that one child, so it never lingers as a zombie
// and nobody waits for it.
//
// openAddress hands an http or https address, as one argument, to xdg-open (found on
// PATH). It tells "no opener" (none on PATH) from "failed" (the opener could not start
// or reported failure) and from an address it refuses (another scheme, or a control
// character in it). It waits for the opener a short while only: xdg-open returns once
// the browser has the address; one that takes longer is left to run and reaped.
//
// Callers reach both through Processes, a service tests replace. A started
// program begins with SIGPIPE at its default action, whatever this process does
// with it (an ignored signal would otherwise be inherited through exec).
//
// ignoreBrokenPipes is the first call of every program of the suite: a write to a
// socket whose peer has closed or to a pipe whose reader has ended then fails with
// EPIPE, which the writer reports, instead of ending the program.
//
// Which threads: any; the functions share no state.

#include <spawn.h>

#include <string>
#include <vector>

namespace platform::process {

enum class StartResult { Started, Failed };

enum class OpenResult { Opened, NoOpener, Failed, NotAWebAddress };

StartResult startProgram(const std::string& path, const std::vector<std::string>& arguments = {});

void ignoreBrokenPipes();

// Spawn attributes that give a child SIGPIPE at its default action; for the
// callers that spawn with posix_spawn themselves. False when they cannot be set.
bool initDefaultSignals(posix_spawnattr_t& attributes);

// The opener is looked for on `searchPath` (the PATH form, "a:b:c").
OpenResult openAddress(const std::string& address, const std::string& searchPath);
// The same on this process's PATH.
OpenResult openAddress(const std::string& address);

// True for an http:// or https:// address (scheme compared without regard to case)
// free of control characters.
bool isWebAddress(const std::string& address);

// The service behind the two operations; the standard one runs them.
class Processes {
public:
    virtual ~Processes() = default;
    virtual StartResult startProgram(const std::string& path, const std::vector<std::string>& arguments) = 0;
    virtual OpenResult openAddress(const std::string& address) = 0;

    static Processes& standard();
};

} // namespace platform::process
